// VideoSwitcher: tells the client of the switch and holds mode work back while in the background.
#include "video_switcher.h"

#include "notifications.h"
#include "server_log.h"
#include "server_state.h"

namespace kavrith {

int VideoSwitcher(MGLDC*, int flags) {
    const bool front = flags == MGL_REACTIVATE;
    allowMGLAPI.store(front);
    APIRET rc =
        notifyClient(VideoSwitcherNotificationQueue.load(), KAVRITH_NOTIFY_SWITCH, front ? 1 : 0);
    if (rc) logLine("Error %d writing to client notification queue.\n", static_cast<int>(rc));
    logLine("Video switch notification (%d) sent.\n", front ? 1 : 0);
    if (front) {
        mode_switching_mux.release();
        return 1;
    }
    // Waits while the command loop is inside mode work; from here until the session is back,
    // that work waits instead.
    mode_switching_mux.request();
    return 0;
}

}  // namespace kavrith
