// The desktop pointer: its position (kept machine-wide so a presenter and tools see it), its
// shape or absence, the capture, and the pointer messages sent to the window under it.
#include <algorithm>

#include "internal/machine.h"
#include "internal/pm_frame_window.h"
#include "internal/pm_layout.h"
#include "internal/pm_message_queue.h"
#include "internal/pm_pointer.h"
#include "internal/pm_state.h"
#include "internal/wait.h"

namespace platform::pm {
namespace {

// Keeps the pointer's position, shape and a captured flag in the machine-wide segment, and the
// capturing window's handle in State. Changes to the shared values are stored first and pointerSeq
// is bumped afterwards, so whoever is woken by the counter finds the new value. A move also posts
// WM_MOUSEMOVE through postPointerMessage, which picks the capturing window or else the one under
// the point. Without the segment, queries give zeros and moves do nothing.
DesktopState* desktopShared() {
    MachineSegment* m = machine();
    return m ? &m->display.desktop : nullptr;
}

bool isButtonDown(ULONG msg) {
    return msg == WM_BUTTON1DOWN || msg == WM_BUTTON2DOWN || msg == WM_BUTTON3DOWN ||
           msg == WM_BUTTON1DBLCLK || msg == WM_BUTTON2DBLCLK || msg == WM_BUTTON3DBLCLK;
}

}  // namespace

POINTL pointerPosition() {
    DesktopState* d = desktopShared();
    if (!d) return {0, 0};
    return {d->pointerX.load(), d->pointerY.load()};
}

void movePointer(LONG x, LONG y) {
    State& s = state();
    std::lock_guard guard(s.lock);
    if (!s.host) return;
    // On a screen 640 wide x ends up in 0 to 639. The inner max keeps the upper bound from going
    // below 0, which std::clamp does not allow.
    x = std::clamp<LONG>(x, 0, std::max<LONG>(s.screenCx - 1, 0));
    y = std::clamp<LONG>(y, 0, std::max<LONG>(s.screenCy - 1, 0));
    DesktopState* d = desktopShared();
    if (!d) return;
    // An unchanged position wakes nobody and posts no message.
    if (d->pointerX.load() == x && d->pointerY.load() == y) return;
    d->pointerX.store(x);
    d->pointerY.store(y);
    bumpAndWake(d->pointerSeq);
    postPointerMessage(s, WM_MOUSEMOVE, {x, y});
}

void postPointerMessage(State& s, ULONG msg, POINTL pos) {
    HWND target = s.capture ? s.capture : windowAt(s.layout, pos.x, pos.y);
    Window* w = s.window(target);
    // The message is dropped here, not passed on to a parent window.
    if (!w || !w->queue || w->destroying || (w->style & WS_DISABLED)) return;
    // With a capture set, a press activates nothing; it belongs to the capturing window.
    if (!s.capture && isButtonDown(msg)) {
        HWND frame = topLevelOf(s.layout, target);
        Window* fw = s.window(frame);
        const Node* desk = s.layout.find(s.layout.desktop);
        bool front = desk && !desk->children.empty() && desk->children.front() == frame;
        // Posted ahead of the button message. A frame that is already active still gets it when it
        // is not the front window.
        if (fw && fw->activates && (s.active != frame || !front))
            postLocked(s, frame, PMM_CLICKACTIVATE, nullptr, nullptr);
    }
    POINTL o = absoluteOrigin(s.layout, target);
    // During a capture the point can lie left of or below the target. An offset of -5 travels as
    // 65531 and becomes -5 again when read as a SHORT.
    MPARAM mp1 = MPFROM2SHORT(static_cast<USHORT>(pos.x - o.x), static_cast<USHORT>(pos.y - o.y));
    postLocked(s, target, msg, mp1, MPFROM2SHORT(0, 0));
}

void setCaptureLocked(State& s, HWND hwnd) {
    // The caller holds the lock; 0 releases the capture.
    s.capture = hwnd;
    if (DesktopState* d = desktopShared()) {
        d->pointerCaptured.store(hwnd ? 1 : 0);
        bumpAndWake(d->pointerSeq);
    }
}

}  // namespace platform::pm

using namespace platform::pm;

extern "C" {

BOOL WinQueryPointerPos(HWND, PPOINTL pptl) {
    if (!pptl) return fail<BOOL>(PMERR_PARAMETER_OUT_OF_RANGE, FALSE);
    *pptl = pointerPosition();
    return TRUE;
}

BOOL WinSetPointerPos(HWND, LONG x, LONG y) {
    movePointer(x, y);
    return TRUE;
}

HPOINTER WinQuerySysPointer(HWND, LONG id, BOOL) {
    if (id < SPTR_ARROW || id > SPTR_SIZENS) return fail<HPOINTER>(PMERR_PARAMETER_OUT_OF_RANGE, 0);
    // The handle is the shape's id itself, which is why WinSetPointer can check it against the
    // same upper bound.
    return static_cast<HPOINTER>(id);
}

BOOL WinSetPointer(HWND, HPOINTER hptr) {
    if (hptr > static_cast<HPOINTER>(SPTR_SIZENS))
        return fail<BOOL>(PMERR_PARAMETER_OUT_OF_RANGE, FALSE);
    platform::MachineSegment* m = platform::machine();
    if (!m) return fail<BOOL>(PMERR_NOT_IN_A_PM_SESSION, FALSE);
    auto& d = m->display.desktop;
    // The exchange returns the previous shape, so watchers are woken only by a real change.
    if (d.pointerShape.exchange(hptr) != hptr) platform::bumpAndWake(d.pointerSeq);
    return TRUE;
}

HPOINTER WinQueryPointer(HWND) {
    platform::MachineSegment* m = platform::machine();
    return m ? m->display.desktop.pointerShape.load() : 0;
}

BOOL WinSetCapture(HWND, HWND hwnd) {
    State& s = state();
    std::lock_guard guard(s.lock);
    if (hwnd) {
        Window* w = s.window(hwnd);
        if (!w || w->destroying || w->hwnd == s.layout.desktop)
            return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
        // Keeps the window's own handle, so later comparisons with s.capture use one form.
        hwnd = w->hwnd;
    }
    setCaptureLocked(s, hwnd);
    return TRUE;
}

HWND WinQueryCapture(HWND) {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.capture;
}

}  // extern "C"
