// The display thread: start-up, message loop and teardown of the client window.
#include <platform/dive.h>
#include <platform/dos.h>
#include <platform/pm.h>

#include <atomic>

#include "link/server_link.h"
#include "state/client.h"
#include "timing/timing.h"
#include "window/window.h"

namespace zentravo {

namespace {

// The display thread's start-up handshake and its message queue.
struct DisplayThreadState {
    HEV goSem = 0;     // posted by KVC_init once it has logged the thread's id
    HEV readySem = 0;  // posted by the thread when its window is up, or failed, or it ended
    std::atomic<HMQ> loopQueue{0};
    std::atomic<bool> ended{false};
};
DisplayThreadState displayThread;

void startUp(HAB* hab, HMQ* hmq) {
    ULONG flags = frameCreationFlags(mglclient.frameFlags);
    *hab = WinInitialize(0);
    *hmq = *hab ? WinCreateMsgQueue(*hab, 0) : 0;
    if (!*hmq) {  // no desktop for this process: there can be no window
        kvcLog("Could not initialize PM for the window.\n");
        return;
    }
    WinRegisterClass(*hab, mglclient.className, windowProcedure, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
    HWND client = 0;
    const HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_ANIMATE, &flags, mglclient.className,
                                          mglclient.windowTitle, 0, 0, 1, &client);
    // A refused window leaves both handles 0.
    sharedStore(mglclient.hwndClient, frame ? client : 0);
    sharedStore(mglclient.hwndFrame, frame);
    if (!frame || !client) {
        kvcLog("Could not create the window.\n");
        return;
    }

    WinPostMsg(client, WM_VRNDISABLED, nullptr, nullptr);
    WinSendMsg(client, WM_SET_SCALE, MPFROM2SHORT(1000, 1000), MPFROMLONG(1));
    if (mglevents.windowOpen) mglevents.windowOpen(client);
    WinShowWindow(frame, TRUE);
    WinSetFocus(HWND_DESKTOP, client);
    WinSetVisibleRegionNotify(client, TRUE);
    kvcLog("Entering message queue loop in PM thread.\n");
    displayThread.loopQueue.store(*hmq);
}

void closeSemaphores() {
    kvcLog("Closing timing semaphores.\n");
    DosCloseEventSem(sharedLoad(mglclient.tickSem));
    sharedStore(mglclient.tickSem, 0);
    DosCloseEventSem(sharedLoad(mglclient.frameSem));
    sharedStore(mglclient.frameSem, 0);
    DosCloseMutexSem(sharedLoad(mglclient.timingMutex));
    sharedStore(mglclient.timingMutex, 0);
    if (sessionLocks.modeSwitch) DosCloseMutexSem(sessionLocks.modeSwitch);
    sessionLocks.modeSwitch = 0;
    DosCloseMutexSem(sessionLocks.offsetMaps);
    sessionLocks.offsetMaps = 0;
}

void tearDown(HAB hab, HMQ hmq) {
    displayThread.loopQueue.store(0);
    // A loop ended without the close (KVC_shutdown) still takes the frame back from the server.
    closeLinkForShutdown();
    sharedStore(mglclient.presentReady, 0);
    const HDIVE dive = sharedLoad(mglclient.hDive);
    if (dive) {
        const ULONG buffer = sharedLoad(mglclient.diveBuffer);
        if (buffer) {
            DiveFreeImageBuffer(dive, buffer);
            sharedStore(mglclient.diveBuffer, 0);
        }
        DiveClose(dive);
        sharedStore(mglclient.hDive, 0);
    }
    kvcLog("Destroying window.\n");
    if (const HWND frame = sharedLoad(mglclient.hwndFrame)) WinDestroyWindow(frame);
    sharedStore(mglclient.hwndClient, 0);
    sharedStore(mglclient.hwndFrame, 0);
    // No message reaches the window procedure any more: its region store can go.
    DosRequestMutexSem(sessionLocks.offsetMaps, SEM_INDEFINITE_WAIT);
    releaseVisibleRegionStore();
    DosReleaseMutexSem(sessionLocks.offsetMaps);

    kvcLog("Destroying message queue.\n");
    if (hmq) WinDestroyMsgQueue(hmq);
    kvcLog("Terminating anchor block.\n");
    if (hab) WinTerminate(hab);

    endTimerThread();
    closeSemaphores();
    while (sharedLoad(sessionFlags.windowClosing)) DosSleep(500);
    kvcLog("Finished.  Closing debug file.\n");
    kvcLogClose();
}

}  // namespace

ULONG frameCreationFlags(ULONG frameFlags) {
    ULONG flags = FCF_SIZEBORDER;
    if (frameFlags & 0x01) flags = FCF_SIZEBORDER | FCF_MENU;
    if (frameFlags & 0x02) flags |= FCF_ICON;
    if (frameFlags & 0x04) flags |= FCF_TASKLIST;
    if (frameFlags & 0x08) flags |= FCF_MINMAX;
    if (frameFlags & 0x10) flags |= FCF_SYSMENU;
    if (frameFlags & 0x20) flags |= FCF_TITLEBAR;
    return flags;
}

void windowThread(ULONG) {
    DosWaitEventSem(displayThread.goSem, SEM_INDEFINITE_WAIT);
    HAB hab = 0;
    HMQ hmq = 0;
    startUp(&hab, &hmq);
    DosPostEventSem(displayThread.readySem);

    // Without a window nothing could ever end the loop: go straight to the teardown.
    if (displayThread.loopQueue.load()) {
        QMSG qmsg;
        while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
    }
    tearDown(hab, hmq);
    DosPostEventSem(displayThread.readySem);
    displayThread.ended.store(true);
}

bool prepareDisplayThread() {
    if (!displayThread.goSem &&
        DosCreateEventSem(nullptr, &displayThread.goSem, 0, FALSE) != NO_ERROR)
        return false;
    if (!displayThread.readySem &&
        DosCreateEventSem(nullptr, &displayThread.readySem, 0, FALSE) != NO_ERROR)
        return false;
    ULONG count = 0;
    DosResetEventSem(displayThread.goSem, &count);
    DosResetEventSem(displayThread.readySem, &count);
    displayThread.loopQueue.store(0);
    displayThread.ended.store(false);
    return true;
}

void displayThreadGo() {
    DosPostEventSem(displayThread.goSem);
}

bool waitDisplayThreadStarted() {
    // The thread always reports, whether its window came up or not; the slices only guard
    // against a thread that was ended from outside.
    for (;;) {
        const APIRET rc = DosWaitEventSem(displayThread.readySem, 100);
        if (rc == NO_ERROR) return displayThread.loopQueue.load() != 0;
        if (rc != ERROR_TIMEOUT || displayThread.ended.load()) return false;
    }
}

bool displayThreadEnded() {
    return displayThread.ended.load();
}

HMQ displayQueue() {
    return displayThread.loopQueue.load();
}

}  // namespace zentravo
