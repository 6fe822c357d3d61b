// Invalidation: the update region of a window, from which WinGetMsg makes WM_PAINT. PM's own
// windows are repainted at once instead.
#include "internal/pm_layout.h"
#include "internal/pm_message_queue.h"
#include "internal/pm_state.h"
#include "internal/pm_window_painting.h"

namespace platform::pm {
namespace {

// Applies fn to the window's update region (and its descendants' if asked); lock held.
template <typename Fn>
bool forUpdate(State& s, HWND hwnd, const RECTL* prcl, bool children, Fn fn) {
    HWND h = s.resolve(hwnd);
    const Node* n = s.layout.find(h);
    if (!n || !s.window(h)) return false;
    // The rectangle is relative to the window the caller named, so it is moved to desktop
    // coordinates once and then compared with each descendant's visible region.
    POINTL o = absoluteOrigin(s.layout, h);
    Region area = prcl ? Region(*prcl) : Region(0, 0, n->cx, n->cy);
    area.translate(o.x, o.y);  // desktop coordinates
    // The list grows while it is walked, parents before their children. The loop uses an index
    // because push_back may move the elements and would invalidate an iterator.
    std::vector<HWND> todo{h};
    for (size_t i = 0; i < todo.size(); ++i) {
        HWND w = todo[i];
        if (children)
            for (HWND c : s.layout.find(w)->children) todo.push_back(c);
        Region part = visibleRegion(s.layout, w);
        part.intersect(area);
        // Called for an empty part too, so fn has to check for that itself.
        fn(w, part);
    }
    return true;
}

}  // namespace
}  // namespace platform::pm

using namespace platform::pm;
using platform::Region;

extern "C" {

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL includeChildren) {
    State& s = state();
    std::lock_guard guard(s.lock);
    bool ok = forUpdate(s, hwnd, prcl, includeChildren, [&](HWND h, Region& part) {
        if (part.empty()) return;
        Window* w = s.window(h);
        // PM's own windows are painted here, under the lock. For the others the part is added to
        // what is already pending and the queue is woken.
        if (w->pmDrawn) {
            paintPmWindow(s, h, part);
        } else if (w->queue) {
            POINTL o = absoluteOrigin(s.layout, h);
            // Stored in window coordinates: with the origin at x = 100, desktop columns 120 to 140
            // become 20 to 40.
            w->update.unite(part.translate(-o.x, -o.y));
            wakeQueue(*w->queue);
        }
    });
    return ok ? TRUE : fail<BOOL>(PMERR_INVALID_HWND, FALSE);
}

BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL includeChildren) {
    State& s = state();
    std::lock_guard guard(s.lock);
    HWND h = s.resolve(hwnd);
    if (!s.window(h) || !s.layout.find(h)) return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
    POINTL base = absoluteOrigin(s.layout, h);
    std::vector<HWND> todo{h};
    for (size_t i = 0; i < todo.size(); ++i) {
        HWND w = todo[i];
        if (includeChildren)
            for (HWND c : s.layout.find(w)->children) todo.push_back(c);
        Window* win = s.window(w);
        if (!win) continue;
        // Without a rectangle the whole update region goes, in each window visited.
        if (!prcl) {
            win->update.clear();
            continue;
        }
        POINTL o = absoluteOrigin(s.layout, w);
        // Shifts the rectangle from the named window's coordinates to this one's. With origins at
        // x = 100 and x = 130, columns 40 to 60 become 10 to 30.
        win->update.subtract(Region(*prcl).translate(base.x - o.x, base.y - o.y));
    }
    return TRUE;
}

BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Window* w = s.window(hwnd);
    if (!w) return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
    // The box encloses the whole region and can cover more than it. Asking does not clear the
    // region, and a null prcl just asks whether anything is pending.
    if (prcl) *prcl = w->update.box();
    return w->update.empty() ? FALSE : TRUE;
}

}  // extern "C"
