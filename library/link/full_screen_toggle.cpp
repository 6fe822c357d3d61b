// The window procedure's branches for the server: WM_TOGGLE_FULLSCREEN and the server's part of
// the close.
#include <platform/dos.h>

#include "link/server_link.h"
#include "state/client.h"
#include "state/mutex_hold.h"

namespace zentravo {

namespace {

// The first toggle, or the first after the link failed: the server is started.
void startServer(ListenerThread listener) {
    releaseFailedLink();
    kvcLog("Initializing Kavrith.\n");
    sharedStore(mglclient.presentSuspended, 1);
    if (const int32_t rc = startServerLink(listener); rc != 0) {
        kvcLog("Kavrith startup error #%d.\n", rc);
        DosSelectSession(0);
        sharedStore(mglclient.fullScreenActive, 0);
        sharedStore(mglclient.presentSuspended, 0);
        return;
    }
    sharedStore(mglclient.presentSuspended, 0);
    sharedStore(sessionFlags.serverUp, 1);
}

}  // namespace

void toggleFullScreen(ListenerThread listener) {
    const MutexHold hold(sharedLoad(sessionLocks.modeSwitch));
    if (sharedLoad(mglclient.fullScreenActive)) {
        kvcLog("Switching to PM.  (sesID=0)\n");
        DosSelectSession(0);
        return;
    }
    if (!sharedLoad(sessionFlags.serverUp)) {
        startServer(listener);
        return;
    }
    const ULONG session = sharedLoad(mglclient.serverSession);
    kvcLog("Switching to FS.  (sesID=%ld)\n", static_cast<long>(session));
    sharedStore(mglclient.presentSuspended, 1);
    if (const APIRET rc = DosSelectSession(session); rc != NO_ERROR) {
        kvcLog("DosSelectSession returned %d!\n", static_cast<int>(rc));
        // The server's session has ended: the link is down, the next toggle starts a new one.
        markLinkFailed();
    }
    sharedStore(mglclient.presentSuspended, 0);
}

void closeLinkForShutdown() {
    const MutexHold hold(sharedLoad(sessionLocks.modeSwitch));
    if (!sharedLoad(sessionFlags.serverUp)) {
        releaseFailedLink();
        return;
    }
    kvcLog("Switching to MGL session for shutdown.\n");
    DosSelectSession(sharedLoad(mglclient.serverSession));
    kvcLog("Shutting down Kavrith.\n");
    shutDownServerLink();
    sharedStore(sessionFlags.serverUp, 0);
}

}  // namespace zentravo
