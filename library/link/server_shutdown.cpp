// Ending the link: Kavrith_shutdown at the window's close, and closing the handles of a link
// that failed or whose start failed.
#include <platform/dos.h>

#include "link/link.h"
#include "session/client.h"
#include "session/session_memory.h"

namespace {

template <typename T>
T takeHandle(T& word) {
    return std::atomic_ref<T>(word).exchange(0);
}

}  // namespace

void Kavrith_endListener() {
    TID tid = takeHandle(mglclient.listenerTid);
    if (!tid || tid == DosQueryThreadId()) return;  // a listener ends itself once its queue closes
    // With its queue closed the listener ends at its next read (within its 500 ms wait); one
    // that is held elsewhere (in the client's input callback, or waiting for reinit_mutex) is
    // ended from outside after two seconds.
    for (int i = 0; i < 200; ++i) {
        TID waited = tid;
        if (DosWaitThread(&waited, DCWW_NOWAIT) != ERROR_BUSY) return;
        DosSleep(10);
    }
    DosKillThread(tid);
    DosWaitThread(&tid, DCWW_WAIT);
}

void Kavrith_closeLink() {
    if (const HQUEUE queue = takeHandle(mglclient.commandQueue)) DosCloseQueue(queue);
    if (const HQUEUE queue = takeHandle(mglclient.listenerQueue)) DosCloseQueue(queue);
    Kavrith_endListener();
    if (const HEV sem = takeHandle(mglclient.wakeupSem)) DosCloseEventSem(sem);
    if (const HMTX mux = takeHandle(sync_command_mux)) DosCloseMutexSem(mux);
}

void Kavrith_releaseFailedLink() {
    if (sharedLoad(MGLup)) return;
    if (sharedLoad(mglclient.listenerTid) || sharedLoad(mglclient.commandQueue) ||
        sharedLoad(mglclient.listenerQueue) || sharedLoad(mglclient.wakeupSem))
        Kavrith_closeLink();
}

void Kavrith_shutdown() {
    Kavrith_packet* packet = Kavrith_record();
    const auto send = [packet](ULONG request) {
        Kavrith_synchronous_command(request, kKavrithRequestLength[request], packet);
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
    send(KAVRITH_CLOSE);

    kvcLog("Free up video buffer and shared packet storage.\n");
    // The client may still finish the frame it is drawing: the blocks are freed when the next
    // session starts (or the process ends), exactly once.
    retireSessionBuffers();

    kvcLog("Close command and listener queues.\n");
    sharedStore(mglclient.fullScreenActive, 0);
    Kavrith_closeLink();
    DosSleep(1000);
    kvcLog("Kavrith shutdown succeeded.\n");
}
