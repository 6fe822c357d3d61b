// Region handles: creating, combining and querying rectangle sets, and a window's visible region.
#include <platform/pm.h>

#include <algorithm>

#include "gpi_state.h"
#include "internal/pm_layout.h"
#include "internal/pm_state.h"

namespace platform::gpi {
namespace {

// The rectangles as a region; false (and an error) for a bad argument.
bool regionFrom(LONG count, const RECTL* rects, Region& out) {
    // A count of 0 is valid even without an array and gives an empty region.
    if (count < 0 || (count > 0 && !rects)) {
        setError(PMERR_PARAMETER_OUT_OF_RANGE);
        return false;
    }
    // The union is built in a local, so out keeps its old value when a later rectangle turns out
    // to be bad.
    Region r;
    for (LONG i = 0; i < count; ++i) {
        // Only inverted edges are refused: {10, 0, 5, 5} fails because 5 < 10, while equal edges
        // pass.
        if (rects[i].xRight < rects[i].xLeft || rects[i].yTop < rects[i].yBottom) {
            setError(PMERR_INV_RECT);
            return false;
        }
        r.unite(Region(rects[i]));
    }
    out = r;
    return true;
}

// Both handles exist; the lock is held.
Region* lookup(State& g, HPS hps, HRGN hrgn) {
    // The two handles are checked separately and regionOwner is not consulted, so a region can be
    // reached through any live space, not just the one it was created in. The returned pointer is
    // good only while the lock is held and the region is not erased.
    if (!g.spaces.count(hps)) {
        setError(PMERR_INVALID_HPS);
        return nullptr;
    }
    auto it = g.regions.find(hrgn);
    if (it == g.regions.end()) {
        setError(PMERR_INVALID_HRGN);
        return nullptr;
    }
    return &it->second;
}

}  // namespace
}  // namespace platform::gpi

using namespace platform::gpi;
using platform::Region;

extern "C" {

HRGN GpiCreateRegion(HPS hps, LONG count, const RECTL* rects) {
    Region r;
    if (!regionFrom(count, rects, r)) return 0;
    State& g = state();
    std::lock_guard guard(g.lock);
    if (!g.spaces.count(hps)) {
        setError(PMERR_INVALID_HPS);
        return 0;
    }
    HRGN h = g.newHandle();
    g.regions[h] = r;
    // dropSpace finds a space's regions through this entry, so both maps must gain and lose a
    // region together.
    g.regionOwner[h] = hps;
    return h;
}

BOOL GpiDestroyRegion(HPS hps, HRGN hrgn) {
    State& g = state();
    std::lock_guard guard(g.lock);
    if (!lookup(g, hps, hrgn)) return FALSE;
    g.regions.erase(hrgn);
    g.regionOwner.erase(hrgn);
    return TRUE;
}

BOOL GpiSetRegion(HPS hps, HRGN hrgn, LONG count, const RECTL* rects) {
    Region r;
    // The new contents are checked before the lock is taken, and a bad rectangle leaves the
    // existing region as it was.
    if (!regionFrom(count, rects, r)) return FALSE;
    State& g = state();
    std::lock_guard guard(g.lock);
    Region* target = lookup(g, hps, hrgn);
    if (!target) return FALSE;
    *target = r;
    return TRUE;
}

LONG GpiCombineRegion(HPS hps, HRGN dest, HRGN src1, HRGN src2, LONG mode) {
    State& g = state();
    std::lock_guard guard(g.lock);
    Region* d = lookup(g, hps, dest);
    Region* a = lookup(g, hps, src1);
    if (!d || !a) return RGN_ERROR;
    // The work is done on a copy, so dest may be the same handle as src1 or src2, and dest keeps
    // its contents when the call fails.
    Region result = *a;
    // A copy never looks at src2, so that handle need not exist.
    if (mode != CRGN_COPY) {
        Region* b = lookup(g, hps, src2);
        if (!b) return RGN_ERROR;
        switch (mode) {
            case CRGN_OR:
                result.unite(*b);
                break;
            case CRGN_AND:
                result.intersect(*b);
                break;
            case CRGN_DIFF:
                result.subtract(*b);
                break;
            case CRGN_XOR: {
                // The overlap is taken first, then cut from the union. With a spanning 0-10 and b
                // 5-15 on one axis, the union is 0-15 and the overlap 5-10, leaving 0-5 and 10-15.
                Region both = *a;
                both.intersect(*b);
                result.unite(*b).subtract(both);
                break;
            }
            default:
                setError(PMERR_PARAMETER_OUT_OF_RANGE);
                return RGN_ERROR;
        }
    }
    *d = result;
    return d->kind();
}

LONG GpiQueryRegionBox(HPS hps, HRGN hrgn, PRECTL box) {
    State& g = state();
    std::lock_guard guard(g.lock);
    Region* r = lookup(g, hps, hrgn);
    if (!r) return RGN_ERROR;
    if (box) *box = r->box();
    return r->kind();
}

BOOL GpiQueryRegionRects(HPS hps, HRGN hrgn, const RECTL* bound, PRGNRECT control, PRECTL rects) {
    if (!control) {
        setError(PMERR_PARAMETER_OUT_OF_RANGE);
        return FALSE;
    }
    if (control->ulDirection < RECTDIR_LFRT_TOPBOT || control->ulDirection > RECTDIR_RTLF_BOTTOP) {
        setError(PMERR_INVALID_FLAG);
        return FALSE;
    }
    Region r;
    {
        State& g = state();
        std::lock_guard guard(g.lock);
        Region* found = lookup(g, hps, hrgn);
        if (!found) return FALSE;
        // Copying the region lets the clipping and ordering below run without the lock.
        r = *found;
    }
    // Clipping comes before ordering, so counts and start indexes refer to the clipped rectangles.
    if (bound) r.intersect(Region(*bound));
    std::vector<RECTL> ordered = platform::orderedRects(r, control->ulDirection);
    // Without an array this only counts: ircStart and crc are ignored.
    if (!rects) {
        control->crcReturned = static_cast<ULONG>(ordered.size());
        return TRUE;
    }
    // Indexes count from 1; a start of 0 is taken as the first rectangle.
    size_t start = control->ircStart > 0 ? control->ircStart - 1 : 0;
    // The test keeps the unsigned subtraction from wrapping when start is past the end. With 3
    // rectangles, ircStart 2 and crc 16, start is 1 and n is min(16, 2) = 2.
    size_t n = start < ordered.size() ? std::min<size_t>(control->crc, ordered.size() - start) : 0;
    std::copy_n(ordered.begin() + static_cast<long>(std::min(start, ordered.size())), n, rects);
    control->crcReturned = static_cast<ULONG>(n);
    return TRUE;
}

LONG WinQueryVisibleRegion(HWND hwnd, HRGN hrgn) {
    Region vis;
    {
        platform::pm::State& s = platform::pm::state();
        std::lock_guard guard(s.lock);
        platform::pm::Window* w = s.window(hwnd);
        if (!w) {
            setError(PMERR_INVALID_HWND);
            return RGN_ERROR;
        }
        vis = platform::pm::visibleRegion(s.layout, w->hwnd);
        POINTL o = platform::pm::absoluteOrigin(s.layout, w->hwnd);
        // The visible region is in desktop coordinates; taking off the origin makes it relative to
        // the window. For a window at (100,100), a piece at (200,200) moves to (100,100).
        vis.translate(-o.x, -o.y);
    }
    // The window lock is released by now, so the two locks are not held together.
    State& g = state();
    std::lock_guard guard(g.lock);
    auto it = g.regions.find(hrgn);
    if (it == g.regions.end()) {
        setError(PMERR_INVALID_HRGN);
        return RGN_ERROR;
    }
    // Only the contents are replaced: the region still belongs to the space it was created in and
    // dies with it.
    it->second = vis;
    return vis.kind();
}

}  // extern "C"
