// Opening and closing DIVE instances, and the bracket around direct writes to the screen.
#include <platform/dive.h>

#include "dive_instances.h"
#include "internal/desktop_screen.h"
#include "internal/drawing_area.h"
#include "internal/palette_realisation.h"

using namespace platform;
using namespace platform::dive;

extern "C" {

// Only screen instances exist: an off-screen instance (blits between image buffers) is
// refused with ERROR_NOT_SUPPORTED, since nothing in the system asks for one.
APIRET DiveOpen(HDIVE* dive, BOOL nonScreenInstance, PVOID* frameBuffer) {
    if (!dive) return ERROR_INVALID_PARAMETER;
    *dive = 0;
    if (frameBuffer) *frameBuffer = nullptr;
    if (nonScreenInstance) return ERROR_NOT_SUPPORTED;
    const ScreenSurface* screen = desktopScreen();
    if (!screen) return ERROR_NOT_SUPPORTED;
    if (!openInstance(screen, dive)) return ERROR_NOT_ENOUGH_MEMORY;
    // The linear frame buffer's address is only handed out when it may be written directly.
    if (frameBuffer && screen->directAccess) *frameBuffer = screen->pixels;
    return NO_ERROR;
}

APIRET DiveClose(HDIVE dive) {
    InstanceGuard in(dive);
    if (!in) return ERROR_INVALID_HANDLE;
    const bool wasAcquired = in->acquired.load();
    const ScreenArea area = in->acquiredArea;
    if (in->realising) realisePalette(dive, nullptr);  // the desktop's colours come back
    in.close();
    if (wasAcquired) markScreenChanged(area);
    return NO_ERROR;
}

// The whole screen is acquired either way. The rectangle (PM coordinates on the screen, may be
// null) tells where the caller will write, so that only that part is shown again when it lets
// go. A null or empty one (callers that cannot say pass all zeros) stands for the part of the
// screen that the calling thread's notified windows show, where alone it draws; for a thread
// without such windows, the whole screen.
APIRET DiveAcquireFrameBuffer(HDIVE dive, PRECTL rect) {
    InstanceGuard in(dive);
    if (!in) return ERROR_INVALID_HANDLE;
    if (!in->screen->directAccess) return ERROR_NOT_SUPPORTED;
    if (in->acquired.exchange(true)) return ERROR_BUSY;
    const auto height = static_cast<int64_t>(in->screen->height);
    const ScreenArea said =
        rect ? screenArea(rect->xLeft, height - rect->yTop, rect->xRight, height - rect->yBottom)
             : ScreenArea{};
    // PM's lock is taken inside the instance's; PM never calls DIVE, so never the other way.
    in->acquiredArea = said.empty() ? threadDrawingArea().value_or(kWholeScreen) : said;
    return NO_ERROR;
}

APIRET DiveDeacquireFrameBuffer(HDIVE dive) {
    InstanceGuard in(dive);
    if (!in) return ERROR_INVALID_HANDLE;
    if (!in->acquired.exchange(false)) return ERROR_NOT_OWNER;
    markScreenChanged(in->acquiredArea);
    return NO_ERROR;
}

}  // extern "C"
