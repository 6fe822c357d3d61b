// Following the client window's visible region: the visible rectangles are queried and the
// presentation path is set up for them (or switched off while there are none).
#include <platform/dos.h>
#include <platform/gpi.h>
#include <platform/pm.h>

#include <cstdlib>

#include "blitters/offset_maps.h"
#include "blitters/regions.h"
#include "state/client.h"
#include "state/mutex_hold.h"
#include "state/presentation_path.h"
#include "window/window.h"

namespace zentravo {

VisibleRects visibleRects;

namespace {

bool growVisRects(ULONG wanted) {
    void* block = nullptr;
    if (DosAllocSharedMem(&block, nullptr, wanted * sizeof(RECTL),
                          PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR)
        return false;
    if (visibleRects.rects) DosFreeMem(visibleRects.rects);
    visibleRects.rects = static_cast<RECTL*>(block);
    visibleRects.capacity = wanted;
    return true;
}

// The window's visible rectangles into visibleRects.rects: their number, or -1 when a query failed.
LONG queryVisibleRects(HWND hwnd, HPS hps) {
    const HRGN region = GpiCreateRegion(hps, 0, nullptr);
    if (!region) return -1;
    LONG n = -1;
    RGNRECT control{1, 0, 0, RECTDIR_LFRT_TOPBOT};
    if (WinQueryVisibleRegion(hwnd, region) != RGN_ERROR &&
        GpiQueryRegionRects(hps, region, nullptr, &control, nullptr)) {
        const ULONG count = control.crcReturned;
        if (count <= visibleRects.capacity || growVisRects(count)) {
            control = RGNRECT{0, visibleRects.capacity, 0, RECTDIR_LFRT_TOPBOT};
            if (count == 0 ||
                GpiQueryRegionRects(hps, region, nullptr, &control, visibleRects.rects))
                n = static_cast<LONG>(count);
        }
    }
    GpiDestroyRegion(hps, region);
    return n;
}

// Where the client window is on the desktop (lower-left corner) and its size, also stored in
// the record's window fields.
void findWindow(HWND hwnd, POINTL* at, SWP* pos) {
    WinQueryWindowPos(hwnd, pos);
    *at = POINTL{pos->x, pos->y};
    WinMapWindowPoints(WinQueryWindow(hwnd, QW_PARENT), HWND_DESKTOP, at, 1);
    sharedStore(mglclient.windowX, at->x);
    sharedStore(mglclient.windowY, static_cast<int32_t>(mglclient.screenHeight) - at->y - pos->cy);
    sharedStore(mglclient.windowWidth, pos->cx);
    sharedStore(mglclient.windowHeight, pos->cy);
}

// What the region change leaves the path with.
enum class RegionOutcome { unchanged, off, refused, ready };

// Follows the new visible region under sessionLocks.offsetMaps.
RegionOutcome followRegion(HWND hwnd, HPS hps) {
    const MutexHold hold(sessionLocks.offsetMaps);
    const LONG n = queryVisibleRects(hwnd, hps);
    WinReleasePS(hps);
    const PresentationPath& path = activePath();
    if (n < 0) return RegionOutcome::unchanged;
    if (n == 0) {
        path.regionOff();
        return RegionOutcome::off;
    }
    POINTL at{};
    SWP pos{};
    findWindow(hwnd, &at, &pos);
    if (pos.cx <= 0 || pos.cy <= 0) {  // nothing of the window to show
        path.regionOff();
        return RegionOutcome::off;
    }
    return path.regionChanged(n, at, pos) ? RegionOutcome::ready : RegionOutcome::refused;
}

}  // namespace

void discardRegions() {
    for (int32_t i = 0; i < blitRegions.valid; ++i) freeOffsetMaps(blitRegions.entries[i]);
    blitRegions.valid = 0;
}

void releaseVisibleRegionStore() {
    discardRegions();
    std::free(blitRegions.entries);
    blitRegions.entries = nullptr;
    blitRegions.allocated = 0;
    if (visibleRects.rects) DosFreeMem(visibleRects.rects);
    visibleRects.rects = nullptr;
    visibleRects.capacity = 0;
}

std::optional<MRESULT> visibleRegionDisabled() {
    // Under the lock: KVC_reinit may be choosing the routine meanwhile.
    const MutexHold hold(sessionLocks.offsetMaps);
    activePath().regionOff();
    return std::nullopt;
}

std::optional<MRESULT> visibleRegionEnabled(HWND hwnd) {
    if (!sharedLoad(mglclient.hDive)) return std::nullopt;
    const HPS hps = WinGetPS(hwnd);
    if (!hps) return std::nullopt;
    switch (followRegion(hwnd, hps)) {
        case RegionOutcome::refused:
            return MRFROMLONG(0xFFFF);
        case RegionOutcome::ready:
            WinPostMsg(hwnd, WM_PAINT, nullptr, nullptr);
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace zentravo
