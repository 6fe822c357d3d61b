// Keyboard focus and the active frame. Focusing a window activates its frame, which comes to
// the front with its title bar drawn active; the window losing the focus and the window gaining
// it each get WM_FOCUSCHANGE.
#include <algorithm>

#include "internal/pm_focus.h"
#include "internal/pm_layout.h"
#include "internal/pm_layout_changes.h"
#include "internal/pm_state.h"
#include "internal/pm_window_painting.h"
#include "internal/pm_window_publishing.h"

namespace platform::pm {

// Moves the keyboard focus in two stages. setFocus first changes the focus and active window,
// repaints the affected frames and publishes the windows under the state lock; then, with the lock
// released, it raises the frame and tells both windows. The exported functions are thin entries to
// this state and ignore their first argument.
bool setFocus(HWND hwnd) {
    State& s = state();
    HWND target = 0, old = 0, frame = 0;
    bool raise = false;
    {
        std::lock_guard guard(s.lock);
        target = hwnd ? s.resolve(hwnd) : 0;
        // Focusing the desktop is the same as focusing nothing.
        if (target == s.layout.desktop) target = 0;
        if (target) {
            Window* w = s.window(target);
            if (!w || w->destroying) return fail<bool>(PMERR_INVALID_HWND, false);
        }
        old = s.focus;
        // Setting the focus to where it already is sends no messages and does not raise the frame.
        if (old == target) return true;
        s.focus = target;
        frame = target ? topLevelOf(s.layout, target) : 0;
        Window* fw = s.window(frame);
        // When the focus is cleared or goes to a frame that does not activate, the active window
        // stays as it was.
        if (fw && fw->activates && s.active != frame) {
            HWND previous = s.active;
            s.active = frame;
            if (s.window(previous)) repaintPmWindow(s, previous);
            repaintPmWindow(s, frame);
        }
        const Node* desk = s.layout.find(s.layout.desktop);
        raise = fw && fw->activates && desk && !desk->children.empty() &&
                desk->children.front() != frame;
        publishWindows(s);
    }
    if (raise) {
        changeLayout([frame](Layout& layout) {
            Node* d = layout.find(layout.desktop);
            // The lock was released in between, so the frame may be gone by now and is looked up
            // again.
            if (!d || !layout.find(frame)) return false;
            std::erase(d->children, frame);
            d->children.insert(d->children.begin(), frame);
            return true;
        });
    }
    // s.focus is already the new window here, so a handler asking WinQueryFocus sees the target.
    // The loser is told before the gainer.
    if (old) WinSendMsg(old, WM_FOCUSCHANGE, MPFROMHWND(target), MPFROM2SHORT(FALSE, 0));
    if (target) WinSendMsg(target, WM_FOCUSCHANGE, MPFROMHWND(old), MPFROM2SHORT(TRUE, 0));
    return true;
}

}  // namespace platform::pm

using namespace platform::pm;

extern "C" {

BOOL WinSetFocus(HWND, HWND hwnd) {
    return setFocus(hwnd) ? TRUE : FALSE;
}

HWND WinQueryFocus(HWND) {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.focus;
}

HWND WinQueryActiveWindow(HWND) {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.active;
}

}  // extern "C"
