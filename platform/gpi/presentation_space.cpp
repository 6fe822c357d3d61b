// Presentation spaces of windows: WinGetPS/WinReleasePS, and WinBeginPaint/WinEndPaint, which
// hand out the update region's box and validate it.
#include <platform/pm.h>

#include "gpi_state.h"
#include "internal/pm_state.h"

namespace platform::gpi {

// One process-wide table of handles stands behind all the calls here, and each takes its lock
// before touching the maps. It is made on the first call and not deleted, so references to it stay
// good until the process ends.
State& state() {
    static State* s = new State;
    return *s;
}

void setError(ULONG code) {
    // The severity fills the high word and the code the low one, so masking with 0xFFFF gives the
    // bare code back.
    platform::pm::threadState().lastError = (SEVERITY_ERROR << 16) | code;
}

bool dropSpace(State& g, HPS hps) {
    if (!g.spaces.erase(hps)) return false;
    // Regions die with their presentation space.
    for (auto it = g.regionOwner.begin(); it != g.regionOwner.end();) {
        if (it->second == hps) {
            g.regions.erase(it->first);
            // erase returns the next entry, which keeps the loop valid; it->first has to be read
            // before this.
            it = g.regionOwner.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

namespace {

HPS newSpace(HWND hwnd, bool forPaint) {
    State& g = state();
    std::lock_guard guard(g.lock);
    HPS h = g.newHandle();
    g.spaces[h] = PresentationSpace{hwnd, forPaint};
    return h;
}

// The window, resolved, when it exists.
HWND existing(HWND hwnd) {
    pm::State& s = pm::state();
    std::lock_guard guard(s.lock);
    pm::Window* w = s.window(hwnd);
    // A window already being destroyed counts as missing, so no new space is made for it.
    return w && !w->destroying ? w->hwnd : 0;
}

}  // namespace
}  // namespace platform::gpi

using namespace platform::gpi;

extern "C" {

HPS WinGetPS(HWND hwnd) {
    HWND h = existing(hwnd);
    if (!h) {
        setError(PMERR_INVALID_HWND);
        return 0;
    }
    return newSpace(h, false);
}

BOOL WinReleasePS(HPS hps) {
    State& g = state();
    std::lock_guard guard(g.lock);
    if (!dropSpace(g, hps)) {
        setError(PMERR_INVALID_HPS);
        return FALSE;
    }
    return TRUE;
}

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
    HWND h = existing(hwnd);
    if (!h) {
        setError(PMERR_INVALID_HWND);
        return 0;
    }
    {
        platform::pm::State& s = platform::pm::state();
        std::lock_guard guard(s.lock);
        platform::pm::Window* w = s.window(h);
        // The window is looked up again because existing() let go of the lock; if it has gone
        // since, the box is all zeros. The box must be read before the clear below empties it.
        if (prclPaint) *prclPaint = w ? w->update.box() : RECTL{};
        if (w) w->update.clear();
    }
    if (hps) {
        State& g = state();
        std::lock_guard guard(g.lock);
        if (!g.spaces.count(hps)) {
            setError(PMERR_INVALID_HPS);
            return 0;
        }
        // The caller's own space comes back with its forPaint flag unchanged, so WinEndPaint
        // leaves one from WinGetPS open.
        return hps;
    }
    return newSpace(h, true);
}

BOOL WinEndPaint(HPS hps) {
    bool made = false;
    {
        State& g = state();
        std::lock_guard guard(g.lock);
        auto it = g.spaces.find(hps);
        if (it == g.spaces.end()) {
            setError(PMERR_INVALID_HPS);
            return FALSE;
        }
        // The flag is copied out so the lock can be dropped first: WinReleasePS takes the same
        // mutex, which is not recursive, and would deadlock inside this block.
        made = it->second.forPaint;
    }
    return made ? WinReleasePS(hps) : TRUE;
}

}  // extern "C"
