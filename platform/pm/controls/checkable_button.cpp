// The shared handling of radio buttons and check boxes.
#include "checkable_button.h"

#include "control_drawing.h"
#include "internal/pm_colours.h"

namespace platform::pm {

// Turns pointer, Space and BM_ messages into calls of the derived class's click(), which decides
// what happens to the mark. Clicks run click() before notifyOwner(), so an owner that sends
// BM_QUERYCHECK while handling BN_CLICKED reads the new state. The state sits in checked_, which
// setChecked() and checked() reach under the control's lock, while paint() copies it and leaves
// the mark to paintMark().
MRESULT CheckableButton::message(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool& handled) {
    handled = true;
    switch (msg) {
        case WM_BUTTON1DOWN:
            return MRFROMLONG(TRUE);
        case WM_BUTTON1UP:
            click(hwnd);
            notifyOwner(hwnd, BN_CLICKED);
            return MRFROMLONG(TRUE);
        case WM_BUTTON1DBLCLK:
            notifyOwner(hwnd, BN_DBLCLICKED);
            return MRFROMLONG(TRUE);
        case WM_CHAR: {
            KeyStroke k = KeyStroke::from(mp1, mp2);
            // Other keys leave the switch with handled = false, so they go on to the dialog.
            if (k.virtualKey != VK_SPACE) break;
            // Releases and auto-repeats are claimed but do nothing, so holding Space down clicks
            // once.
            if (k.down && !k.repeat) {
                click(hwnd);
                notifyOwner(hwnd, BN_CLICKED);
            }
            return MRFROMLONG(TRUE);
        }
        case BM_CLICK:
            click(hwnd);
            notifyOwner(hwnd, BN_CLICKED);
            return nullptr;
        case BM_SETCHECK:
            // Setting the check by message sends no BN_CLICKED; the reply is the previous state.
            return MRFROMLONG(setChecked(hwnd, LONGFROMMP(mp1) != 0) ? 1 : 0);
        case BM_QUERYCHECK:
            return MRFROMLONG(checked() ? 1 : 0);
        default:
            break;
    }
    handled = false;
    return nullptr;
}

void CheckableButton::paint(const ControlPaint& c) {
    bool on;
    TextStyle t;
    {
        // The copies let the lock go before drawing. It is not recursive, so a paintMark() that
        // called checked() would otherwise block.
        std::lock_guard guard(lock);
        on = checked_;
        t = text;
    }
    c.painter.fill(c.box, kFace);
    LONG h = c.box.yTop - c.box.yBottom;
    // The mark is at most 13 pixels high and centred: a box 20 high gives side 13 and a bottom
    // offset of 7 / 2 = 3.
    LONG side = std::min<LONG>(h, 13);
    LONG bottom = c.box.yBottom + (h - side) / 2;
    RECTL square{c.box.xLeft, bottom, c.box.xLeft + side, bottom + side};
    paintMark(c.painter, square, on, c.enabled);
    RECTL label{square.xRight + 5, c.box.yBottom, c.box.xRight, c.box.yTop};
    drawLabel(c.painter, label, c.text, t, Align::Left, c.enabled ? kText : kDisabledText);
    if (c.focused) drawFocus(c.painter, {label.xLeft - 2, c.box.yBottom, c.box.xRight, c.box.yTop});
}

bool CheckableButton::setChecked(HWND hwnd, bool on) {
    bool was;
    {
        std::lock_guard guard(lock);
        was = checked_;
        checked_ = on;
    }
    // Setting the state it already has causes no repaint.
    if (was != on) redraw(hwnd);
    return was;
}

bool CheckableButton::checked() {
    std::lock_guard guard(lock);
    return checked_;
}

}  // namespace platform::pm
