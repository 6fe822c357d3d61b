// Memory device contexts and the presentation spaces made on them: what a program draws
// bitmaps with when it has no window to draw in.
#include <platform/pm.h>

#include "gpi_state.h"

using namespace platform::gpi;

extern "C" {

// Only memory contexts exist: they are bookkeeping, since bitmaps keep their own pixels.
HDC DevOpenDC(ULONG, LONG type, PCSZ, LONG, PDEVOPENDATA, HDC) {
    if (type != OD_MEMORY) {
        setError(PMERR_INV_DC_TYPE);
        return DEV_ERROR;
    }
    State& g = state();
    std::lock_guard guard(g.lock);
    const HDC h = g.newHandle();
    g.contexts.insert(h);
    return h;
}

// Refuses a context that still has a presentation space, so no space outlives its context.
HDC DevCloseDC(HDC hdc) {
    State& g = state();
    std::lock_guard guard(g.lock);
    if (!g.contexts.count(hdc)) {
        setError(PMERR_INV_HDC);
        return DEV_ERROR;
    }
    for (const auto& [hps, space] : g.spaces) {
        if (space.dc == hdc) {
            setError(PMERR_HDC_BUSY);
            return DEV_ERROR;
        }
    }
    g.contexts.erase(hdc);
    return hdc;
}

HPS GpiCreatePS(ULONG, HDC hdc, PSIZEL, ULONG options) {
    State& g = state();
    std::lock_guard guard(g.lock);
    if (!(options & GPIA_ASSOC) || !g.contexts.count(hdc)) {
        setError(PMERR_INV_HDC);
        return GPI_ERROR;
    }
    for (const auto& [hps, space] : g.spaces) {
        if (space.dc == hdc) {  // one space per context
            setError(PMERR_HDC_BUSY);
            return GPI_ERROR;
        }
    }
    const HPS h = g.newHandle();
    g.spaces[h] = PresentationSpace{0, false, hdc};
    return h;
}

// Only spaces made by GpiCreatePS; a window's space goes back with WinReleasePS.
BOOL GpiDestroyPS(HPS hps) {
    State& g = state();
    std::lock_guard guard(g.lock);
    auto it = g.spaces.find(hps);
    if (it == g.spaces.end() || !it->second.dc) {
        setError(PMERR_INVALID_HPS);
        return FALSE;
    }
    dropSpace(g, hps);
    return TRUE;
}

}  // extern "C"
