// VideoSwitcher: tells the client of the switch and holds mode work back while in the background.
#include "video_switcher.h"

#include "notifications.h"
#include "server_log.h"
#include "switch_state.h"

namespace kavrith {

int VideoSwitcher(MGLDC*, int flags) {
    const bool front = flags == MGL_REACTIVATE;
    switchState.inFront.store(front);
    APIRET rc = notifyClient(switchState.notifyQueue.load(), KAVRITH_NOTIFY_SWITCH, front ? 1 : 0);
    if (rc) logLine("Error %d writing to client notification queue.\n", static_cast<int>(rc));
    logLine("Video switch notification (%d) sent.\n", front ? 1 : 0);
    if (front) {
        switchState.modeLock.release();
        return 1;
    }
    // Waits while the command loop is inside mode work; from here until the session is back,
    // that work waits instead.
    switchState.modeLock.request();
    return 0;
}

}  // namespace kavrith
