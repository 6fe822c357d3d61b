// KAVRITH_SET_MODE and KAVRITH_DESTROY_DISPLAY: the full-screen mode and its display context.
#include <platform/mgl.h>

#include "requests.h"
#include "server_log.h"
#include "video_switcher.h"

namespace kavrith {
namespace {

// MGL's suspend callback in its C form.
int switchCallback(MGLDC* dc, int flags) {
    return VideoSwitcher(dc, flags);
}

}  // namespace

// Takes the mode lock, drops the old context, then looks the mode up and creates its display. The
// client is answered on each path and reads the outcome from modeFlags.
void handleSetMode(CommandLoop& loop, const Request& request) {
    const Kavrith_modeView mode = snapshot(request.record->mode);
    logLine("Received request to init video mode (%dx%d %dbpp).\n", mode.modeWidth, mode.modeHeight,
            mode.modeDepth);
    // Waits here while the session is in the background, because the lock is held for that time;
    // the request is already logged by then.
    loop.switched.modeLock.request();
    if (loop.display) {
        logLine("Destroying old video mode context.\n");
        MGL_destroyDC(loop.display);
    }
    if (mode.modeFlags & KAVRITH_MODE_CUSTOM) {
        MGL_addCustomMode(mode.modeWidth, mode.modeHeight, mode.modeDepth);
        logLine("Custom mode creation attempted.\n");
    }
    logLine("Attempting to find the mode.\n");
    // Cleared before the lookup so that both failures answer 0, even when the client sent
    // 0xFFFFFFFE; success alone sets KAVRITH_MODE_SET.
    request.record->mode.modeFlags = 0;
    const int number = MGL_findMode(mode.modeWidth, mode.modeHeight, mode.modeDepth);
    // The old context is already destroyed, so the early return below must not leave a pointer to
    // it for a later request to use.
    loop.display = nullptr;
    if (number == -1) {
        logLine("Couldn't find mode %d x %d %dbpp.\n", mode.modeWidth, mode.modeHeight,
                mode.modeDepth);
        answer(request);
        loop.switched.modeLock.release();
        return;
    }
    logLine("Mode was found.  Attempting to create display.\n");
    loop.display = MGL_createDisplayDC(number, 1, -1);
    if (loop.display) {
        request.record->mode.modeFlags = KAVRITH_MODE_SET;
        logLine("Display created.\n");
        logLine("Setting video mode switch callback and waking up client.\n");
        MGL_setSuspendAppCallback(switchCallback);
    } else {
        logLine("Display creation failed.  Reason reported by MGL:\n==> %s\nWaking up client.\n",
                MGL_errorMsg(MGL_result()));
    }
    // A new context has none of the earlier entries, so the next palette must be loaded whole.
    loop.refreshPalette = true;
    loop.switched.modeLock.release();
    answer(request);
    logLine("Done with video mode init.\n");
}

// With no display this only answers, so a repeated request destroys nothing twice.
void handleDestroyDisplay(CommandLoop& loop, const Request& request) {
    loop.switched.modeLock.request();
    if (loop.display) MGL_destroyDC(loop.display);
    loop.display = nullptr;
    loop.switched.modeLock.release();
    answer(request);
}

}  // namespace kavrith
