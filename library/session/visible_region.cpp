// Following the client window's visible region: DIVE's blitter set-up, or one blit region with
// its offset maps per visible rectangle for the direct blitters.
#include <platform/dive.h>
#include <platform/dos.h>
#include <platform/gpi.h>
#include <platform/pm.h>

#include <cstdlib>
#include <cstring>

#include "blitters/blitter_table.h"
#include "blitters/offset_maps.h"
#include "blitters/regions.h"
#include "session/blitter_choice.h"
#include "session/client.h"
#include "session/frame_format.h"
#include "session/window.h"

// Turns a window's visible-region messages into blitting set-up, changing it under offsetmapmux.
// Enabling queries the visible rectangles into visRects, records the window's screen position and
// size, then either hands the rectangles to DIVE or builds a scaled BlitRegion from each one, and
// posts a WM_PAINT. Disabling withdraws the DIVE set-up or frees the offset maps. The buffers only
// grow until releaseVisibleRegionStore, which takes no lock itself.
RECTL* visRects = nullptr;
// Counts rectangles, not bytes. A count returned by queryVisibleRects never exceeds it, and
// buildRegions sizes regions by it.
ULONG rectCapacity = 0;

namespace {

// DIVE takes at most this many visible rectangles.
constexpr ULONG kDiveMaxRects = 39;

// Allocates before freeing, so a failure leaves the old buffer and capacity usable. The old
// rectangles are not copied, since the caller queries them afresh.
bool growVisRects(ULONG wanted) {
    void* block = nullptr;
    if (DosAllocSharedMem(&block, nullptr, wanted * sizeof(RECTL),
                          PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR)
        return false;
    if (visRects) DosFreeMem(visRects);
    visRects = static_cast<RECTL*>(block);
    rectCapacity = wanted;
    return true;
}

// When realloc fails the old array survives, and regions and numregions still describe it. Entries
// past the old count are zeroed so that none starts with stray contents.
bool growRegions(int32_t wanted) {
    auto* grown = static_cast<BlitRegion*>(std::realloc(regions, wanted * sizeof(BlitRegion)));
    if (!grown) return false;
    std::memset(grown + numregions, 0, (wanted - numregions) * sizeof(BlitRegion));
    regions = grown;
    numregions = wanted;
    return true;
}

// The window's visible rectangles into visRects: their number, or -1 when a query failed.
LONG queryVisibleRects(HWND hwnd, HPS hps) {
    const HRGN region = GpiCreateRegion(hps, 0, nullptr);
    if (!region) return -1;
    LONG n = -1;
    // With room for 0 rectangles and no buffer, the first query only reports the count.
    RGNRECT control{1, 0, 0, RECTDIR_LFRT_TOPBOT};
    if (WinQueryVisibleRegion(hwnd, region) != RGN_ERROR &&
        GpiQueryRegionRects(hps, region, nullptr, &control, nullptr)) {
        const ULONG count = control.crcReturned;
        if (count <= rectCapacity || growVisRects(count)) {
            control = RGNRECT{0, rectCapacity, 0, RECTDIR_LFRT_TOPBOT};
            if (count == 0 || GpiQueryRegionRects(hps, region, nullptr, &control, visRects))
                n = static_cast<LONG>(count);
        }
    }
    GpiDestroyRegion(hps, region);
    return n;
}

// Expects offsetmapmux held and releases it on both outcomes, so the caller must not release it
// again. A non-null result means DIVE refused the set-up.
MRESULT setUpDive(HWND hwnd, LONG n, const POINTL& at, const SWP& pos) {
    const Viewport shown =
        shownViewport(currentViewport(), mglclient.frameWidth, mglclient.frameHeight);
    KVC_BlitSetup& s = mglclient.blitSetup;
    s.ulStructLen = sizeof(KVC_BlitSetup);
    s.fInvert = 0;
    s.fccSrcColorFormat = mglclient.frameFourcc;
    // The corners are inclusive: columns 0 to 319 make a width of 320.
    s.ulSrcWidth = shown.x2 - shown.x1 + 1;
    s.ulSrcHeight = shown.y2 - shown.y1 + 1;
    s.ulSrcPosX = shown.x1;
    s.ulSrcPosY = shown.y1;
    s.ulDitherType = 1;
    s.fccDstColorFormat = 0;
    s.ulDstWidth = pos.cx;
    s.ulDstHeight = pos.cy;
    s.lDstPosX = 0;
    s.lDstPosY = 0;
    s.lScreenPosX = at.x;
    s.lScreenPosY = at.y;
    // With 50 visible rectangles, only 39 are passed on.
    s.ulNumDstRects = static_cast<ULONG>(n) < kDiveMaxRects ? n : kDiveMaxRects;
    s.pVisDstRects = visRects;
    const APIRET rc = DiveSetupBlitter(sharedLoad(mglclient.hDive),
                                       reinterpret_cast<PSETUP_BLITTER>(&mglclient.blitSetup));
    DosReleaseMutexSem(offsetmapmux);
    if (rc != NO_ERROR) return MRFROMLONG(0xFFFF);
    WinPostMsg(hwnd, WM_PAINT, nullptr, nullptr);
    return nullptr;
}

// Needs the lock held, n no greater than rectCapacity, and a positive window size, because it
// divides by both sides. If the array cannot grow, validRegions stays 0.
void buildRegions(LONG n, const POINTL& at, const SWP& pos) {
    discardRegions();
    if (numregions < static_cast<int32_t>(rectCapacity) &&
        !growRegions(static_cast<int32_t>(rectCapacity)))
        return;
    const Viewport shown =
        shownViewport(currentViewport(), mglclient.frameWidth, mglclient.frameHeight);
    // Frame pixels per window pixel: 320 columns shown in a window 640 wide give 0.5, so a
    // rectangle at xLeft 100, 200 wide, reads columns 50 to 149.
    const double xr = static_cast<double>(shown.x2 - shown.x1 + 1) / pos.cx;
    const double yr = static_cast<double>(shown.y2 - shown.y1 + 1) / pos.cy;
    const int32_t screenHeight = static_cast<int32_t>(mglclient.screenHeight);
    for (LONG i = 0; i < n; ++i) {
        RECTL& r = visRects[i];
        const LONG oldTop = r.yTop;
        const LONG oldBottom = r.yBottom;
        // Window coordinates count up from the bottom, regions down from the top: in a window 480
        // high, yTop 480 and yBottom 380 become 0 and 100.
        r.yTop = pos.cy - oldTop;
        r.yBottom = pos.cy - oldBottom;
        BlitRegion& g = regions[i];
        g.width = static_cast<uint16_t>(r.xRight - r.xLeft);
        g.height = static_cast<uint16_t>(oldTop - oldBottom);
        g.dstX = static_cast<int16_t>(at.x + r.xLeft);
        g.dstY = static_cast<int16_t>(screenHeight - pos.cy - at.y + r.yTop);
        g.srcX1 = static_cast<uint16_t>(shown.x1 + r.xLeft * xr);
        g.srcX2 = static_cast<uint16_t>(g.srcX1 + g.width * xr - 1);
        g.srcY1 = static_cast<uint16_t>(shown.y1 + r.yTop * yr);
        g.srcY2 = static_cast<uint16_t>(g.srcY1 + g.height * yr - 1);
        // A region without maps draws nothing.
        if (allocateOffsetMaps(g))
            RemapOffsets(i);
        else
            g.width = g.height = 0;
    }
    // Set last, once regions 0 to n - 1 are filled in.
    validRegions = n;
}

}  // namespace

// With the count back at 0, a repeated call frees nothing twice.
void discardRegions() {
    for (int32_t i = 0; i < validRegions; ++i) freeOffsetMaps(regions[i]);
    validRegions = 0;
}

// The maps go first, because they are reached through regions.
void releaseVisibleRegionStore() {
    discardRegions();
    std::free(regions);
    regions = nullptr;
    numregions = 0;
    if (visRects) DosFreeMem(visRects);
    visRects = nullptr;
    rectCapacity = 0;
}

MRESULT visibleRegionDisabled(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Under the lock for both paths: KVC_reinit may be choosing the routine meanwhile.
    DosRequestMutexSem(offsetmapmux, SEM_INDEFINITE_WAIT);
    if (usingDiveBlitter())
        DiveSetupBlitter(sharedLoad(mglclient.hDive), nullptr);
    else
        discardRegions();
    DosReleaseMutexSem(offsetmapmux);
    return defaultProcessing(hwnd, msg, mp1, mp2);
}

MRESULT visibleRegionEnabled(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!sharedLoad(mglclient.hDive)) return defaultProcessing(hwnd, msg, mp1, mp2);
    const HPS hps = WinGetPS(hwnd);
    if (!hps) return defaultProcessing(hwnd, msg, mp1, mp2);
    DosRequestMutexSem(offsetmapmux, SEM_INDEFINITE_WAIT);
    const LONG n = queryVisibleRects(hwnd, hps);
    WinReleasePS(hps);
    if (n < 0) {
        DosReleaseMutexSem(offsetmapmux);
        return defaultProcessing(hwnd, msg, mp1, mp2);
    }
    if (n == 0) {
        if (usingDiveBlitter()) DiveSetupBlitter(sharedLoad(mglclient.hDive), nullptr);
        DosReleaseMutexSem(offsetmapmux);
        return defaultProcessing(hwnd, msg, mp1, mp2);
    }

    SWP pos{};
    WinQueryWindowPos(hwnd, &pos);
    POINTL at{pos.x, pos.y};
    // The queried position is relative to the parent, while blitting needs it relative to the
    // screen.
    WinMapWindowPoints(WinQueryWindow(hwnd, QW_PARENT), HWND_DESKTOP, &at, 1);
    sharedStore(mglclient.windowX, at.x);
    // Rows count from the top here: on a screen 768 high, a window 480 high with its bottom at 100
    // starts at row 188.
    sharedStore(mglclient.windowY, static_cast<int32_t>(mglclient.screenHeight) - at.y - pos.cy);
    sharedStore(mglclient.windowWidth, pos.cx);
    sharedStore(mglclient.windowHeight, pos.cy);
    if (pos.cx <= 0 || pos.cy <= 0) {  // nothing of the window to show
        if (usingDiveBlitter()) DiveSetupBlitter(sharedLoad(mglclient.hDive), nullptr);
        DosReleaseMutexSem(offsetmapmux);
        return defaultProcessing(hwnd, msg, mp1, mp2);
    }

    if (usingDiveBlitter()) {
        const MRESULT refused = setUpDive(hwnd, n, at, pos);
        return refused ? refused : defaultProcessing(hwnd, msg, mp1, mp2);
    }
    buildRegions(n, at, pos);
    DosReleaseMutexSem(offsetmapmux);
    WinPostMsg(hwnd, WM_PAINT, nullptr, nullptr);
    return defaultProcessing(hwnd, msg, mp1, mp2);
}
