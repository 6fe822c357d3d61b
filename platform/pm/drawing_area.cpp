// The part of the desktop that a thread's direct writes can change: the visible regions of its
// windows that asked for visible-region notifications.
#include "internal/drawing_area.h"

#include <thread>

#include "internal/pm_layout.h"
#include "internal/pm_state.h"

namespace platform {

std::optional<ScreenArea> threadDrawingArea() {
    pm::State& s = pm::state();
    const std::thread::id me = std::this_thread::get_id();
    std::lock_guard guard(s.lock);
    bool owns = false;
    Region shown;
    for (const auto& [h, w] : s.windows) {
        if (!w->vrnNotify || w->destroying || !w->queue || w->queue->thread != me) continue;
        owns = true;
        shown.unite(pm::visibleRegion(s.layout, h));
    }
    if (!owns) return std::nullopt;
    // Visible regions are in PM's coordinates (rows counted up from the bottom).
    const RECTL box = shown.box();
    return screenArea(box.xLeft, int64_t{s.screenCy} - box.yTop, box.xRight,
                      int64_t{s.screenCy} - box.yBottom);
}

}  // namespace platform
