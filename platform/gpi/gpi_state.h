// GPI's handles: presentation spaces of windows and the regions created in them. Internal.
#pragma once

#include <platform/gpi.h>

#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "internal/region.h"

namespace platform::gpi {

struct PresentationSpace {
    HWND hwnd = 0;
    bool forPaint = false;  // made by WinBeginPaint, released by WinEndPaint
    HDC dc = 0;             // a space of a memory device context (GpiCreatePS), no window
};

struct State {
    std::mutex lock;
    std::unordered_map<HPS, PresentationSpace> spaces;
    std::unordered_map<HRGN, Region> regions;
    std::unordered_map<HRGN, HPS> regionOwner;
    std::unordered_set<HDC> contexts;     // open memory device contexts
    std::unordered_set<HBITMAP> bitmaps;  // bitmaps this process made and still owns
    ULONG next = 0x40000010u;
    ULONG newHandle() {
        ULONG h = next;
        next += 0x10;
        return h;
    }
};

State& state();

// Records an error for WinGetLastError (PM's per-thread last error).
void setError(ULONG code);

// Forgets a presentation space and the regions made in it; the lock is held. False when there
// is no such space.
bool dropSpace(State& g, HPS hps);

}  // namespace platform::gpi
