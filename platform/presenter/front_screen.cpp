// Front tracking: which session is in front, and the pixels and colours it shows.
#include "front_screen.h"

#include <platform/fullscreen.h>
#include <platform/machine.h>

#include <algorithm>
#include <iterator>

#include "internal/desktop_screen.h"
#include "internal/screen_palette.h"

namespace platform::presenter {

const Front& FrontTracker::find() {
    Front& f = front_;
    f = Front{};
    f.session = foregroundSession();
    FullScreenSurface mode;
    if (fullScreenSessionActive(f.session)) {
        f.fullScreen = true;
        if (fullScreenSurface(f.session, &mode)) {
            if (mode.address != mappedSurface_) {
                release();
                mappedSurface_ = mapFullScreenSurface(mode.address) ? mode.address : 0;
            }
            if (mappedSurface_ == mode.address) {
                std::copy(std::begin(mode.palette), std::end(mode.palette), f.palette);
                f.view = {mode.pixels,     mode.width,  mode.height,
                          mode.pitchBytes, mode.fourcc, f.palette};
            }
        }
        return f;  // a session without a mode shows black
    }
    release();
    if (const ScreenSurface* s = desktopScreen()) {
        screenPalette(f.palette);  // what an 8-bit desktop's indices show now
        f.view = {s->pixels, s->width, s->height, s->pitchBytes, s->fourcc, f.palette};
    }
    return f;
}

void FrontTracker::release() {
    releaseFullScreenSurface(mappedSurface_);
    mappedSurface_ = 0;
}

}  // namespace platform::presenter
