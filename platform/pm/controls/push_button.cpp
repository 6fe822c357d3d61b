// Push buttons and default push buttons: a click with the pointer (pressed inside and released
// inside), Space, Enter through the dialog, a mnemonic or BM_CLICK posts WM_COMMAND with the
// button's id to its owner. A default button has a dark outer edge.
#include "control.h"
#include "control_drawing.h"
#include "internal/pm_colours.h"

namespace platform::pm {
namespace {

// Keeps a pressed flag that pointer, Space and focus messages set through setPressed(), and posts
// a command when a press ends as a click. setPressed() returns the earlier state, which is how a
// release knows whether a press came before it. A pointer press also takes the capture, so the
// moves and the release reach the button even outside its box. The control lock covers the flags
// but not the redraws or the posts.
class PushButton final : public Control {
  public:
    explicit PushButton(ULONG style) : isDefault_(style & BS_DEFAULT) {}

    MRESULT message(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool& handled) override {
        handled = true;
        switch (msg) {
            case WM_BUTTON1DOWN:
            // The second press of a quick pair arrives as a double click; taking it as a press
            // keeps that click from being lost.
            case WM_BUTTON1DBLCLK:
                WinSetCapture(HWND_DESKTOP, hwnd);
                setPressed(hwnd, true);
                return MRFROMLONG(TRUE);
            case WM_MOUSEMOVE:
                if (WinQueryCapture(HWND_DESKTOP) == hwnd) setPressed(hwnd, inside(hwnd, mp1));
                handled = false;
                return nullptr;
            case WM_BUTTON1UP: {
                if (WinQueryCapture(HWND_DESKTOP) != hwnd) return MRFROMLONG(TRUE);
                WinSetCapture(HWND_DESKTOP, 0);
                bool wasPressed = setPressed(hwnd, false);
                // Dragging out of the box has already cleared the flag. The release point is
                // tested as well, since it may differ from the last move seen.
                if (wasPressed && inside(hwnd, mp1)) postCommand(hwnd, true);
                return MRFROMLONG(TRUE);
            }
            case WM_CHAR: {
                KeyStroke k = KeyStroke::from(mp1, mp2);
                if (k.virtualKey != VK_SPACE) break;
                if (k.down) {
                    setPressed(hwnd, true);
                } else if (setPressed(hwnd, false)) {
                    postCommand(hwnd, false);
                }
                return MRFROMLONG(TRUE);
            }
            case BM_CLICK:
                postCommand(hwnd, false);
                return nullptr;
            case BM_SETDEFAULT: {
                std::lock_guard guard(lock);
                isDefault_ = LONGFROMMP(mp1) != 0;
                break;
            }
            case WM_FOCUSCHANGE:
                // Clearing the flag when the focus goes means that a Space released afterwards
                // posts nothing.
                if (!SHORT1FROMMP(mp2)) setPressed(hwnd, false);
                break;
            default:
                break;
        }
        // Redrawn here and not in the case above, where the guard still holds the lock that
        // paint() takes.
        if (msg == BM_SETDEFAULT) {
            redraw(hwnd);
            return MRFROMLONG(TRUE);
        }
        handled = false;
        return nullptr;
    }

    void paint(const ControlPaint& c) override {
        bool down, dflt;
        TextStyle t;
        {
            std::lock_guard guard(lock);
            down = pressed_;
            dflt = isDefault_;
            t = text;
        }
        RECTL r = c.box;
        c.painter.fill(r, kFace);
        if (dflt) {
            c.painter.outline(r, kDark);
            r = {r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
        }
        drawBevel(c.painter, r, !down);
        RECTL inner{r.xLeft + 2, r.yBottom + 2, r.xRight - 2, r.yTop - 2};
        // y grows upwards, so this moves the label one pixel right and down: {2, 2, 58, 18}
        // becomes {3, 1, 59, 17}.
        if (down) inner = {inner.xLeft + 1, inner.yBottom - 1, inner.xRight + 1, inner.yTop - 1};
        drawLabel(c.painter, inner, c.text, t, Align::Centre, c.enabled ? kText : kDisabledText);
        if (c.focused) drawFocus(c.painter, {r.xLeft + 2, r.yBottom + 2, r.xRight - 2, r.yTop - 2});
    }

  private:
    static bool inside(HWND hwnd, MPARAM mp1) {
        POINTL p = pointOf(mp1);
        ControlSize size = sizeOf(hwnd);
        // The far edges are outside: in a box 60 wide, x = 59 counts and 60 does not. Negative
        // positions occur while the capture is held.
        return p.x >= 0 && p.y >= 0 && p.x < size.cx && p.y < size.cy;
    }
    // Sets the pressed look; returns whether it was pressed.
    bool setPressed(HWND hwnd, bool down) {
        bool was;
        {
            std::lock_guard guard(lock);
            was = pressed_;
            pressed_ = down;
        }
        // Captured moves call this over and over; only a real change is redrawn.
        if (was != down) redraw(hwnd);
        return was;
    }

    bool pressed_ = false;
    bool isDefault_;
};

}  // namespace

std::unique_ptr<Control> makePushButton(ULONG style) {
    return std::make_unique<PushButton>(style);
}

}  // namespace platform::pm
