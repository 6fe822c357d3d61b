// listenerThread: the server's notifications on the client's listener queue, and an input
// poll every 500 ms while full screen is in front and nothing arrives.
#include "input/server_listener.h"

#include <platform/dos.h>
#include <platform/pm.h>

#include "input/server_input.h"
#include "link/server_link.h"
#include "state/client.h"

namespace zentravo {

namespace {

constexpr ULONG kPollMs = 500;
constexpr size_t kReadySemNameSize = 80;

void postRecenter() {
    WinPostMsg(sharedLoad(mglclient.hwndClient), WM_RECENTER_POINTER, nullptr, nullptr);
}

// KAVRITH_NOTIFY_SWITCH: full screen came to the front (1) or left it (0).
void switched(uint32_t value) {
    sharedStore(mglclient.fullScreenActive, value ? 1 : 0);
    kvcLog("Video mode switch notification received.  Mode = %ld\n", static_cast<long>(value));
    if (!value) wakeServerWaiter();  // a request waiting for the server gives up
    if (value && sharedLoad(mglclient.reselectPending) && !sharedLoad(sessionFlags.windowClosing)) {
        sharedStore(mglclient.presentSuspended, 1);
        reselectServerMode();
        sharedStore(mglclient.presentSuspended, 0);
    }
    sharedStore(mglclient.paletteChanged, 1);
    if (sharedLoad(mglclient.presentReady))
        WinPostMsg(sharedLoad(mglclient.hwndClient), WM_PRESENT, nullptr, nullptr);
}

// Reads notifications from the queue until it fails; the code that ended the loop.
APIRET listen(HQUEUE queue, HEV ready) {
    ServerInput input(postRecenter);
    for (;;) {
        REQUESTDATA request{};
        ULONG length = 0;
        PVOID data = nullptr;
        BYTE priority = 0;
        APIRET rc = DosReadQueue(queue, &request, &length, &data, 0, DCWW_NOWAIT, &priority, ready);
        if (rc == ERROR_QUE_EMPTY) {
            rc = DosWaitEventSem(ready, kPollMs);
            if (rc == ERROR_TIMEOUT && sharedLoad(mglclient.fullScreenActive)) {
                rc = pollServerInput();
                if (rc != NO_ERROR) return rc;
                continue;
            }
            if (rc != NO_ERROR && rc != ERROR_TIMEOUT) return rc;
            ULONG count = 0;
            DosResetEventSem(ready, &count);
            continue;
        }
        if (rc != NO_ERROR) return rc;
        const auto value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
        switch (request.ulData) {
            case KAVRITH_NOTIFY_SWITCH:
                switched(value);
                break;
            case KAVRITH_NOTIFY_KEY_DOWN:
            case KAVRITH_NOTIFY_KEY_UP:
            case KAVRITH_NOTIFY_MOUSE_MOVE:
            case KAVRITH_NOTIFY_BUTTONS:
                input.notify(request.ulData, value);
                break;
            default:
                break;
        }
    }
}

}  // namespace

void listenerThread(ULONG) {
    // The queue of the link that started this thread: a listener that outlives its link (left
    // in the client's callback when the link closed) must not read the next link's queue.
    const HQUEUE queue = sharedLoad(mglclient.listenerQueue);
    DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0);
    char name[kReadySemNameSize] = {};
    Kavrith_clientObjectName(KAVRITH_LISTENER_READY_SEM_PREFIX, mglclient.className, name,
                             sizeof name);
    HEV ready = 0;
    if (const APIRET rc = DosCreateEventSem(name, &ready, DC_SEM_SHARED, FALSE); rc != NO_ERROR) {
        kvcLog("Listener thread could not establish semaphore. RC = %ld\n", static_cast<long>(rc));
        return;
    }
    const APIRET rc = listen(queue, ready);
    // A listener ended from outside (DosKillThread) leaves without the end steps.
    if (rc != ERROR_INTERRUPT) {
        kvcLog("Client listener queue has shut down.  DosReadQueue rc=%ld.\n",
               static_cast<long>(rc));
        listenerEnded(queue);
    }
    DosCloseEventSem(ready);
}

}  // namespace zentravo
