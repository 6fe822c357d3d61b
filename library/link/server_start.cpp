// Starting the server: KVC_MGL_init, from the wake-up semaphore to the attached frame buffer.
#include <platform/dos.h>

#include "link/link.h"
#include "session/client.h"

namespace {

constexpr ULONG kListenerStack = 16384;
constexpr int kCommandQueueTries = 5;

// The wake-up semaphore's and listener queue's names, written into the record.
void writeNames(Kavrith_packet* packet) {
    const char* className = mglclient.className;
    Kavrith_clientObjectName(KAVRITH_WAKEUP_SEM_PREFIX, className, packet->init.wakeupSemName,
                             kKavrithNameSize);
    Kavrith_clientObjectName(KAVRITH_LISTENER_QUEUE_PREFIX, className,
                             packet->init.listenerQueueName, kKavrithNameSize);
}

// Steps 3 and 4: the wake-up semaphore and sync_command_mux, and no other link of this name.
int32_t createSemaphores(const Kavrith_packet* packet) {
    HEV sem = 0;
    if (DosCreateEventSem(packet->init.wakeupSemName, &sem, DC_SEM_SHARED, FALSE) != NO_ERROR)
        return 1;
    sharedStore(mglclient.wakeupSem, sem);
    HMTX mux = 0;
    if (DosCreateMutexSem(nullptr, &mux, 0, FALSE) != NO_ERROR) return 1;
    sharedStore(sync_command_mux, mux);

    kvcLog("Check if server is already running\n");
    PID owner = 0;
    HQUEUE other = 0;
    const APIRET rc = DosOpenQueue(&owner, &other, packet->init.listenerQueueName);
    if (rc == NO_ERROR) {
        DosCloseQueue(other);
        return 2;
    }
    return rc == ERROR_QUE_NAME_NOT_EXIST ? 0 : 3;
}

// Steps 5 to 7: the server's session, not selectable by the user, and its command queue.
int32_t startServer() {
    kvcLog("Start up new server\n");
    STARTDATA start{};
    start.Length = 32;
    start.Related = SSF_RELATED_CHILD;
    start.FgBg = SSF_FGBG_FORE;
    start.PgmName = Kavrith_serverProgram();
    start.InheritOpt = SSF_INHERTOPT_PARENT;
    start.SessionType = SSF_TYPE_FULLSCREEN;
    ULONG session = 0;
    PID pid = 0;
    if (DosStartSession(&start, &session, &pid) != NO_ERROR) return 4;
    sharedStore(mglclient.serverSession, session);
    sharedStore(mglclient.serverPid, pid);

    kvcLog("Set session properties\n");
    STATUSDATA status{6, SET_SESSION_NON_SELECTABLE, SET_SESSION_UNCHANGED};
    DosSetSession(session, &status);

    kvcLog("Wait for command queue to exist\n");
    for (int i = 0; i < kCommandQueueTries; ++i) {
        DosSleep(1000);
        HQUEUE queue = 0;
        if (DosOpenQueue(&pid, &queue, KAVRITH_COMMAND_QUEUE) == NO_ERROR) {
            sharedStore(mglclient.commandQueue, queue);
            sharedStore(mglclient.serverPid, pid);
            return 0;
        }
    }
    return 6;
}

// Steps 8 to 10: the listener queue and thread, and the server's session in front.
int32_t connect(const Kavrith_packet* packet) {
    kvcLog("Create listener queue\n");
    HQUEUE queue = 0;
    if (DosCreateQueue(&queue, QUE_FIFO, packet->init.listenerQueueName) != NO_ERROR) return 7;
    sharedStore(mglclient.listenerQueue, queue);

    kvcLog("Launch listener thread\n");
    TID tid = 0;
    // Left open: a listener that cannot be started fails the start like its queue would.
    if (DosCreateThread(&tid, ClientListenerThread, 0, CREATE_READY, kListenerStack) != NO_ERROR)
        return 7;
    sharedStore(mglclient.listenerTid, tid);
    kvcLogNoFlush("Client listener thread (%ld) started.\n", static_cast<long>(tid));
    kvcLog("Go full screen\n");
    return DosSelectSession(sharedLoad(mglclient.serverSession)) == NO_ERROR ? 0 : 8;
}

// Every failure closes what the start opened, so a later toggle can start afresh.
int32_t failed(int32_t result) {
    Kavrith_closeLink();
    sharedStore(mglclient.fullScreenActive, 0);
    return result;
}

// Steps 13 and 17: the server is told to let go of what it set up, and the screen goes back.
int32_t undo(int32_t result, bool detach) {
    Kavrith_packet* packet = Kavrith_record();
    const auto send = [packet](ULONG request) {
        Kavrith_synchronous_command(request, kKavrithRequestLength[request], packet);
    };
    if (detach) {
        send(KAVRITH_DETACH_BUFFER);
        send(KAVRITH_DESTROY_DISPLAY);
    }
    send(KAVRITH_CLOSE);
    DosSelectSession(0);
    return failed(result);
}

}  // namespace

int32_t KVC_MGL_init() {
    Kavrith_packet* packet = Kavrith_record();
    if (!packet) return 1;
    kvcLog("Create wakeup sem\n");
    writeNames(packet);
    if (const int32_t rc = createSemaphores(packet); rc != 0) return failed(rc);
    if (const int32_t rc = startServer(); rc != 0) return failed(rc);
    if (const int32_t rc = connect(packet); rc != 0) return failed(rc);

    Kavrith_resetAnswers();
    sharedStore(mglclient.fullScreenActive, 1);
    kvcLog("Init server\n");
    Kavrith_synchronous_command(KAVRITH_INIT, kKavrithRequestLength[KAVRITH_INIT], packet);

    if (Kavrith_negotiateMode() != Negotiation::taken) return undo(9, false);
    // A server that ended or stopped answering before it took the frame fails the start like
    // one that set no mode: the session goes on in the window.
    if (Kavrith_attachFrame() == CommandOutcome::failed) return failed(9);
    sharedStore(mglclient.presentReady, 1);
    if (mglclient.frameDepth == 8) {
        sharedStore(mglclient.paletteChanged, 1);
        Kavrith_post(KAVRITH_SET_PALETTE);
    }
    // One reinit_mutex for the session: a later start keeps the one it has.
    if (sharedLoad(reinit_mutex)) return 0;
    HMTX mutex = 0;
    if (DosCreateMutexSem(nullptr, &mutex, 0, FALSE) == NO_ERROR) {
        sharedStore(reinit_mutex, mutex);
        return 0;
    }
    return undo(10, true);
}
