// The ways a frame reaches the screen: DIVE's own blitter, the library's direct blitters, or the
// full-screen server. Each is one table of the same operations, so the window procedure,
// KVC_reinit and the visible-region handler never ask which path is in use.
#pragma once

#include <platform/os2def.h>
#include <platform/pm.h>

namespace zentravo {

struct PresentationPath {
    // Registers the frame buffer with the path (DIVE's image buffer). 0 on success, else the
    // path's error code after it has let go of what it had opened (DIVE is closed).
    ULONG (*attachFrame)();
    // The visible region is about to change or is empty: nothing may be drawn until the next
    // regionChanged. sessionLocks.offsetMaps is held.
    void (*regionOff)();
    // The window shows n > 0 visible rectangles (visibleRects.rects), its lower-left corner at `at`
    // on the desktop and its size in pos: sets the path up for them. False when the path refused
    // the set-up. sessionLocks.offsetMaps is held.
    bool (*regionChanged)(LONG n, const POINTL& at, const SWP& pos);
    // Shows the frame once for WM_PRESENT, taking a palette change with it
    // (takePaletteChange); takes the locks it needs itself.
    void (*present)();
    // Shows the frame again for WM_PAINT. A palette change is sent along while one is pending
    // but not taken: it stays for the next present, whichever path that takes.
    void (*repaint)();
    // Lets go of the frame buffer before it is freed (KVC_reinit). sessionLocks.offsetMaps is held.
    void (*detachFrame)();
};

// The window's path for the chosen blit routine: DIVE's blitter or the direct blitters. Defined
// with the window (window/presentation_path.cpp); the full-screen path hands the window's work to
// it.
const PresentationPath& windowPath();
// The path that presents now: the full-screen server while its session is in front, else the
// window's path.
const PresentationPath& activePath();

}  // namespace zentravo
