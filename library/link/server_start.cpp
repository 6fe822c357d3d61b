// Starting the server: startServerLink, from the wake-up semaphore to the attached frame buffer.
//
// Results: 0 the server runs, the mode is set and the frame attached; 1 the wake-up semaphore
// or sessionLocks.serverRequest could not be created; 2 a listener queue of this client's name
// exists (another client with the same first ten class-name characters is linked); 3 the test for
// that queue failed otherwise; 4 the server's session could not be started; 6 the server's command
// queue did not appear; 7 the listener queue or thread could not be made; 8 the server's session
// could not be selected; 9 no mode of the list could be set; 10 sessionLocks.modeSwitch could not
// be created; 11 the server did not answer KAVRITH_INIT in time, or answered without taking the
// link; 12 the server did not take the frame buffer (KAVRITH_ATTACH_BUFFER answered bufferDC 0,
// or not at all).
//
// Every failure closes what the start opened and ends the server session, unless the server
// took the KAVRITH_CLOSE it was sent (it then ends by itself after its last client): the next
// toggle starts clean. A command queue held by a server that this start did not start (one left
// by an earlier client) is tried like this start's own; when that server does not answer
// KAVRITH_INIT it is ended and the start begins once more.
#include <platform/dos.h>

#include <cstring>
#include <initializer_list>

#include "link/server_link.h"
#include "state/client.h"
#include "state/mutex_hold.h"

namespace zentravo {

namespace {

constexpr ULONG kListenerStack = 16384;
constexpr int kCommandQueueTries = 5;
// A start that met a server it did not start, which did not answer, is made once more.
constexpr int kStartRounds = 2;
// What startLink returns when it ended a found server and the start should be made again.
constexpr int32_t kStartAfresh = -1;

// This client's wake-up semaphore and listener queue names, in the start's own memory: the
// objects are made from these, and the record gets its copy only when KAVRITH_INIT goes out.
struct LinkNames {
    char wakeupSem[kKavrithNameSize];
    char listenerQueue[kKavrithNameSize];
};

LinkNames linkNames() {
    LinkNames names{};
    const char* className = mglclient.className;
    Kavrith_clientObjectName(KAVRITH_WAKEUP_SEM_PREFIX, className, names.wakeupSem,
                             kKavrithNameSize);
    Kavrith_clientObjectName(KAVRITH_LISTENER_QUEUE_PREFIX, className, names.listenerQueue,
                             kKavrithNameSize);
    return names;
}

// Step 4, made before step 3: a client linked under the same names holds the listener queue and
// the wake-up semaphore, and it is the queue that tells this case (2) apart; creating the
// semaphore first would fail on it with 1.
int32_t checkNoOtherLink(const LinkNames& names) {
    kvcLog("Check if server is already running\n");
    PID owner = 0;
    HQUEUE other = 0;
    const APIRET rc = DosOpenQueue(&owner, &other, names.listenerQueue);
    if (rc == NO_ERROR) {
        DosCloseQueue(other);
        return 2;
    }
    return rc == ERROR_QUE_NAME_NOT_EXIST ? 0 : 3;
}

// Step 3: the wake-up semaphore and sessionLocks.serverRequest.
int32_t createSemaphores(const LinkNames& names) {
    HEV sem = 0;
    if (DosCreateEventSem(names.wakeupSem, &sem, DC_SEM_SHARED, FALSE) != NO_ERROR) return 1;
    sharedStore(mglclient.wakeupSem, sem);
    HMTX mux = 0;
    if (DosCreateMutexSem(nullptr, &mux, 0, FALSE) != NO_ERROR) return 1;
    sharedStore(sessionLocks.serverRequest, mux);
    return 0;
}

// A command queue held by another server than the one just started: the link goes to that
// server (its session is the one to select), and the one just started, which cannot create
// the queue and has nothing to serve, is ended. A holder that is no session of this machine
// keeps the started session as the link's, whose selection then fails (8).
bool takeFoundServer(PID owner) {
    const ULONG found = sessionOfProcess(owner);
    kvcLog("Kavrith %lu holds the command queue already (session %lu).\n",
           static_cast<unsigned long>(owner), static_cast<unsigned long>(found));
    if (!found) return false;
    endServer();
    sharedStore(mglclient.serverSession, found);
    useServer(found, owner);
    return true;
}

// Steps 5 to 7: the server's session, not selectable by the user, and its command queue.
// *found is set when the queue belongs to a server that was running before.
int32_t startServer(bool* found) {
    kvcLog("Start up new server\n");
    STARTDATA start{};
    start.Length = 32;
    start.Related = SSF_RELATED_CHILD;
    start.FgBg = SSF_FGBG_FORE;
    start.PgmName = serverProgram();
    start.InheritOpt = SSF_INHERTOPT_PARENT;
    start.SessionType = SSF_TYPE_FULLSCREEN;
    ULONG session = 0;
    PID pid = 0;
    if (DosStartSession(&start, &session, &pid) != NO_ERROR) return 4;
    sharedStore(mglclient.serverSession, session);
    sharedStore(mglclient.serverPid, pid);
    useServer(session, pid);

    kvcLog("Set session properties\n");
    STATUSDATA status{6, SET_SESSION_NON_SELECTABLE, SET_SESSION_UNCHANGED};
    DosSetSession(session, &status);

    kvcLog("Wait for command queue to exist\n");
    for (int i = 0; i < kCommandQueueTries; ++i) {
        DosSleep(1000);
        PID owner = 0;
        HQUEUE queue = 0;
        if (DosOpenQueue(&owner, &queue, KAVRITH_COMMAND_QUEUE) == NO_ERROR) {
            sharedStore(mglclient.commandQueue, queue);
            sharedStore(mglclient.serverPid, owner);
            if (owner != pid) *found = takeFoundServer(owner);
            return 0;
        }
    }
    return 6;
}

// Steps 8 to 10: the listener queue and thread, and the server's session in front.
int32_t connect(const LinkNames& names, ListenerThread listener) {
    kvcLog("Create listener queue\n");
    HQUEUE queue = 0;
    if (DosCreateQueue(&queue, QUE_FIFO, names.listenerQueue) != NO_ERROR) return 7;
    sharedStore(mglclient.listenerQueue, queue);

    kvcLog("Launch listener thread\n");
    TID tid = 0;
    // Left open: a listener that cannot be started fails the start like its queue would.
    if (DosCreateThread(&tid, listener, 0, CREATE_READY, kListenerStack) != NO_ERROR) return 7;
    sharedStore(mglclient.listenerTid, tid);
    kvcLogNoFlush("Client listener thread (%ld) started.\n", static_cast<long>(tid));
    kvcLog("Go full screen\n");
    return DosSelectSession(sharedLoad(mglclient.serverSession)) == NO_ERROR ? 0 : 8;
}

// Step 11: KAVRITH_INIT, its names written into the record under the lock that every writer of
// the record takes, held until the answer has been read. True when the server answered and took
// the link (it opened the listener queue: notifyQueue is set).
bool initServer(Kavrith_packet* packet, const LinkNames& names) {
    const MutexHold fields(sharedLoad(sessionLocks.serverRequest));
    std::memcpy(packet->init.wakeupSemName, names.wakeupSem, kKavrithNameSize);
    std::memcpy(packet->init.listenerQueueName, names.listenerQueue, kKavrithNameSize);
    packet->notifyQueue = 0;
    const CommandOutcome outcome =
        serverCommand(KAVRITH_INIT, kKavrithRequestLength[KAVRITH_INIT], packet);
    if (outcome != CommandOutcome::answered) return false;
    if (packet->notifyQueue != 0) return true;
    kvcLog("Kavrith could not take the link.\n");
    return false;
}

// Every failure closes what the start opened; a server that did not take a KAVRITH_CLOSE is
// ended, so that it neither holds the command queue nor keeps running for nobody.
int32_t failed(int32_t result) {
    closeServerLink();
    sharedStore(mglclient.fullScreenActive, 0);
    endServer();
    return result;
}

// Steps 13 and 17, and a frame the server did not take: the server is told to let go of what it
// set up, and the screen goes back.
int32_t undo(int32_t result, std::initializer_list<ULONG> requests) {
    Kavrith_packet* packet = serverRecord();
    for (const ULONG request : requests)
        serverCommand(request, kKavrithRequestLength[request], packet);
    sendServerClose();
    DosSelectSession(0);
    return failed(result);
}

int32_t startLink(Kavrith_packet* packet, const LinkNames& names, ListenerThread listener,
                  bool lastRound) {
    if (const int32_t rc = checkNoOtherLink(names); rc != 0) return rc;
    if (const int32_t rc = createSemaphores(names); rc != 0) return failed(rc);
    bool found = false;
    if (const int32_t rc = startServer(&found); rc != 0) return failed(rc);
    if (const int32_t rc = connect(names, listener); rc != 0) return failed(rc);

    resetServerAnswers();
    sharedStore(mglclient.fullScreenActive, 1);
    kvcLog("Init server\n");
    if (!initServer(packet, names)) {
        DosSelectSession(0);
        const int32_t rc = failed(11);
        return found && !lastRound ? kStartAfresh : rc;
    }

    if (negotiateMode() != Negotiation::taken) return undo(9, {});
    uint32_t dc = 0;
    attachFrameToServer(&dc);
    if (!dc) {
        kvcLog("Kavrith could not take the video buffer.\n");
        return undo(12, {KAVRITH_DESTROY_DISPLAY});
    }
    sharedStore(mglclient.presentReady, 1);
    if (mglclient.frameDepth == 8) {
        sharedStore(mglclient.paletteChanged, 1);
        postPaletteToServer();
    }
    // One mode-switch lock for the session: a later start keeps the one it has.
    if (sharedLoad(sessionLocks.modeSwitch)) return 0;
    HMTX mutex = 0;
    if (DosCreateMutexSem(nullptr, &mutex, 0, FALSE) == NO_ERROR) {
        sharedStore(sessionLocks.modeSwitch, mutex);
        return 0;
    }
    return undo(10, {KAVRITH_DETACH_BUFFER, KAVRITH_DESTROY_DISPLAY});
}

}  // namespace

int32_t startServerLink(ListenerThread listener) {
    Kavrith_packet* packet = serverRecord();
    if (!packet) return 1;
    kvcLog("Create wakeup sem\n");
    const LinkNames names = linkNames();
    for (int round = 1;; ++round) {
        const int32_t rc = startLink(packet, names, listener, round == kStartRounds);
        if (rc != kStartAfresh) return rc;
        kvcLog("Starting Kavrith afresh.\n");
    }
}

}  // namespace zentravo
