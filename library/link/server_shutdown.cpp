// Ending the link: shutDownServerLink at the window's close, and closing the handles of a link
// that failed or whose start failed.
#include <platform/dos.h>

#include "link/server_link.h"
#include "state/client.h"
#include "state/session_memory.h"

namespace zentravo {

namespace {

template <typename T>
T takeHandle(T& word) {
    return std::atomic_ref<T>(word).exchange(0);
}

// How long the listener is given to end by itself once its queue is closed, and then once it
// has been asked to end at its next platform wait.
constexpr ULONG kListenerEndMs = 2000;
constexpr ULONG kListenerKilledMs = 2000;
constexpr ULONG kListenerLookMs = 10;

// Waits up to the limit for the thread to end; true when it has.
bool threadEnds(TID tid, ULONG limitMs) {
    for (ULONG waited = 0;; waited += kListenerLookMs) {
        TID t = tid;
        if (DosWaitThread(&t, DCWW_NOWAIT) != ERROR_BUSY) return true;
        if (waited >= limitMs) return false;
        DosSleep(kListenerLookMs);
    }
}

}  // namespace

void endListener() {
    const TID tid = takeHandle(mglclient.listenerTid);
    if (!tid || tid == DosQueryThreadId()) return;  // a listener ends itself once its queue closes
    // With its queue closed the listener ends at its next read (within its 500 ms wait); one
    // that is held elsewhere (waiting for sessionLocks.modeSwitch, or in the client's input
    // callback) is ended from outside, at its next platform wait. One that the client's callback
    // holds for good (blocked on the game's own lock) never gets there: it is left, and ends by
    // itself when the callback returns, on its closed queue, touching nothing of a later link.
    if (threadEnds(tid, kListenerEndMs)) return;
    DosKillThread(tid);
    if (threadEnds(tid, kListenerKilledMs)) return;
    kvcLog("Client listener thread (%ld) did not end; it is left to end by itself.\n",
           static_cast<long>(tid));
}

void closeServerLink() {
    if (const HQUEUE queue = takeHandle(mglclient.commandQueue)) DosCloseQueue(queue);
    if (const HQUEUE queue = takeHandle(mglclient.listenerQueue)) DosCloseQueue(queue);
    endListener();
    if (const HEV sem = takeHandle(mglclient.wakeupSem)) DosCloseEventSem(sem);
    if (const HMTX mux = takeHandle(sessionLocks.serverRequest)) DosCloseMutexSem(mux);
}

void releaseFailedLink() {
    if (sharedLoad(sessionFlags.serverUp)) return;
    if (sharedLoad(mglclient.listenerTid) || sharedLoad(mglclient.commandQueue) ||
        sharedLoad(mglclient.listenerQueue) || sharedLoad(mglclient.wakeupSem))
        closeServerLink();
    endServer();
}

void sendServerClose() {
    const CommandOutcome outcome =
        serverCommand(KAVRITH_CLOSE, kKavrithRequestLength[KAVRITH_CLOSE], serverRecord());
    if (outcome == CommandOutcome::answered)
        useServer(0, 0);
    else
        endServer();
}

void shutDownServerLink() {
    Kavrith_packet* packet = serverRecord();
    const auto send = [packet](ULONG request) {
        serverCommand(request, kKavrithRequestLength[request], packet);
    };
    // The server draws only while its session is in front: the listener would learn of the
    // switch a moment later, the requests below must not wait for that.
    if (DosSelectSession(sharedLoad(mglclient.serverSession)) == NO_ERROR)
        sharedStore(mglclient.fullScreenActive, 1);
    kvcLog("Telling Kavrith to free buffer.\n");
    send(KAVRITH_DETACH_BUFFER);
    kvcLog("Telling Kavrith to shut down video mode.\n");
    send(KAVRITH_DESTROY_DISPLAY);
    kvcLog("Telling Kavrith itself to shut down.\n");
    sendServerClose();

    kvcLog("Free up video buffer and shared packet storage.\n");
    // The client may still finish the frame it is drawing: the blocks are freed when the next
    // session starts (or the process ends), exactly once.
    retireSessionBuffers();

    kvcLog("Close command and listener queues.\n");
    sharedStore(mglclient.fullScreenActive, 0);
    closeServerLink();
    DosSleep(1000);
    kvcLog("Kavrith shutdown succeeded.\n");
}

}  // namespace zentravo
