// What the host window shows: the desktop's surface, or the mode of the full-screen session in
// front, which is mapped into this process while it is shown.
#pragma once

#include <platform/os2def.h>

#include <cstdint>

#include "internal/surface_pixels.h"

namespace platform::presenter {

struct Front {
    SurfaceView view;  // no pixels: nothing to show (black)
    bool fullScreen = false;
    ULONG session = 0;
    uint32_t palette[256] = {};  // what view's indices show
};

// Follows the session in front, keeping at most one full-screen surface mapped.
class FrontTracker {
  public:
    FrontTracker() = default;
    FrontTracker(const FrontTracker&) = delete;
    FrontTracker& operator=(const FrontTracker&) = delete;
    ~FrontTracker() { release(); }

    // Looks at which session is in front and what it shows, mapping a full-screen session's mode.
    const Front& find();
    // What the last find saw.
    const Front& current() const { return front_; }
    // Unmaps the full-screen surface this process holds, if any.
    void release();

  private:
    Front front_;
    uint32_t mappedSurface_ = 0;  // the full-screen surface this process has mapped, 0: none
};

}  // namespace platform::presenter
