// Drop-down list combo boxes: a field that shows the selected item's text and a button that
// drops the list down below it (the window grows to its full template height, in front of its
// siblings, and shrinks back when the list closes). A click on the field or the button, Space,
// Alt+Down or F4 drop or close the list; Up and Down select without it; a click on an item, Enter
// or Escape close it. Selections tell the owner CBN_LBSELECT.
#include "control_drawing.h"
#include "internal/pm_colours.h"
#include "item_list.h"

namespace platform::pm {
namespace {

// Keeps a window that is only as high as its field while closed and as high as its template while
// dropped. Pointer, key and CBM_SHOWLIST input ends in show(), which changes dropped_ and resizes
// the window, while other messages go to the ItemList. A changed selection goes through
// selectionChanged(), which copies the item's text to the window text that paint() then draws in
// the field. The control's lock guards the list and the shape, and it is let go before show() or
// selectionChanged() is called, since both take it themselves.
constexpr LONG kButtonWidth = 16;

class ComboBox final : public Control {
  public:
    MRESULT message(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool& handled) override {
        handled = true;
        switch (msg) {
            case WM_CREATE:
                // The template rectangle has to be read before show() shrinks the window to its
                // field.
                remember(hwnd);
                show(hwnd, false);
                return nullptr;
            case WM_BUTTON1DOWN:
            // The second press of a quick pair counts as a click of its own, so it toggles or
            // picks like the first.
            case WM_BUTTON1DBLCLK:
                return click(hwnd, pointOf(mp1));
            case WM_CHAR:
                return key(hwnd, KeyStroke::from(mp1, mp2), handled);
            case WM_FOCUSCHANGE:
                // Losing the focus closes a dropped list.
                if (!SHORT1FROMMP(mp2)) show(hwnd, false);
                handled = false;
                return nullptr;
            case CBM_SHOWLIST:
                show(hwnd, LONGFROMMP(mp1) != 0);
                return MRFROMLONG(TRUE);
            case CBM_ISLISTSHOWING: {
                std::lock_guard guard(lock);
                return MRFROMLONG(dropped_ ? TRUE : FALSE);
            }
            default:
                break;
        }
        bool changed = false;
        MRESULT r;
        {
            std::lock_guard guard(lock);
            r = items_.message(msg, mp1, mp2, handled, changed);
        }
        // The lock's scope has ended here because selectionChanged() locks again and the mutex is
        // not recursive.
        if (changed) selectionChanged(hwnd);
        if (handled) redraw(hwnd);
        return r;
    }

    void paint(const ControlPaint& c) override {
        // The lock is held for the whole drawing, so nothing called from here may lock again; that
        // is why dropped_ is read directly and not through isDropped().
        std::lock_guard guard(lock);
        RECTL field{c.box.xLeft, c.box.yTop - fieldHeight(), c.box.xRight, c.box.yTop};
        c.painter.fill(field, kField);
        drawBevel(c.painter, field, false);
        RECTL button{field.xRight - kButtonWidth - 1, field.yBottom + 1, field.xRight - 1,
                     field.yTop - 1};
        c.painter.fill(button, kFace);
        // The button looks pressed in while the list is down.
        drawBevel(c.painter, button, !dropped_);
        LONG cx = (button.xLeft + button.xRight) / 2, cy = (button.yBottom + button.yTop) / 2;
        // Four rows of 7, 5, 3 and 1 pixels, each one lower than the last, form an arrow pointing
        // down.
        for (LONG k = 0; k < 4; ++k)
            c.painter.fill({cx - 3 + k, cy + 2 - k, cx + 4 - k, cy + 3 - k},
                           c.enabled ? kDark : kDisabledText);
        RECTL label{field.xLeft + 4, field.yBottom + 1, button.xLeft - 2, field.yTop - 1};
        if (c.focused) c.painter.fill(label, kHighlight);
        drawLabel(c.painter, label, c.text, text, Align::Left,
                  !c.enabled  ? kDisabledText
                  : c.focused ? kHighlightText
                              : kText,
                  false);
        if (!dropped_) return;
        RECTL list{c.box.xLeft, c.box.yBottom, c.box.xRight, field.yBottom};
        c.painter.fill(list, kField);
        c.painter.outline(list, kDark);
        // The outline takes one pixel on each side; listRows() and click() subtract the same
        // border, so what is drawn and what is hit agree.
        RECTL inner{list.xLeft + 1, list.yBottom + 1, list.xRight - 1, list.yTop - 1};
        // The list gets focused = false, as the field already shows the focus by its highlight.
        items_.paint(c.painter, inner, text, c.enabled, false);
    }

  private:
    // Neither this nor listRows() locks, so both can be used inside a guarded block.
    LONG fieldHeight() const { return ItemList::rowHeight(text) + 4; }
    LONG listRows() const {
        // Counts whole rows in the dropped height less the field and the list's two border pixels,
        // and at least one. With a full height of 102, rows of 16 and so a field of 20, that is 80
        // / 16 = 5.
        return std::max<LONG>((fullCy_ - fieldHeight() - 2) / ItemList::rowHeight(text), 1);
    }

    // The template's rectangle: the field at its top, the list below when dropped.
    void remember(HWND hwnd) {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        std::lock_guard guard(lock);
        fullX_ = swp.x;
        fullY_ = swp.y;
        fullCx_ = swp.cx;
        // A template lower than the field is raised to it, so that the list part never has a
        // negative height.
        fullCy_ = std::max(swp.cy, fieldHeight());
    }

    void show(HWND hwnd, bool drop) {
        LONG x, y, cx, cy;
        {
            std::lock_guard guard(lock);
            // shaped_ lets the first call through: at WM_CREATE dropped_ is already false, yet the
            // window still has to shrink to its field.
            if (dropped_ == drop && shaped_) return;
            dropped_ = drop;
            shaped_ = true;
            x = fullX_;
            cx = fullCx_;
            cy = drop ? fullCy_ : fieldHeight();
            // Window coordinates grow upwards, so y moves to keep the top edge in place. With
            // fullY_ 10, fullCy_ 100 and a field of 20, the closed window has y = 90 and the
            // dropped one y = 10; both end at 110.
            y = fullY_ + fullCy_ - cy;
            // Selecting the same item again scrolls it into view, now that the number of visible
            // rows counts.
            if (drop) items_.select(items_.selected(), listRows());
        }
        WinSetWindowPos(hwnd, drop ? HWND_TOP : 0, x, y, cx, cy,
                        SWP_MOVE | SWP_SIZE | (drop ? SWP_ZORDER : 0));
        redraw(hwnd);
        if (drop) notifyOwner(hwnd, CBN_SHOWLIST);
    }

    MRESULT click(HWND hwnd, POINTL p) {
        ControlSize size = sizeOf(hwnd);
        // Turns the upward y into a distance from the top edge: in a window 100 high, y = 99
        // becomes 0.
        LONG fromTop = size.cy - 1 - p.y;
        bool picked = false, scrolled = false;
        {
            std::lock_guard guard(lock);
            if (!dropped_ || fromTop < fieldHeight()) {
                picked = false;
            } else {
                LONG inList = fromTop - fieldHeight() - 1;
                LONG rows = listRows();
                // The same condition and the same strip, inside the right border, as
                // ItemList::paint() uses for the scroll bar.
                if (items_.count() > rows && p.x >= size.cx - 1 - ItemList::kScrollBarWidth) {
                    items_.clickScrollBar(inList, size.cy - fieldHeight() - 2, rows);
                    scrolled = true;
                } else {
                    // With a field of 20, rows of 16 and top_ at 3, a click 59 below the top gives
                    // inList = 38, row 2 and so item 5.
                    LONG i = items_.top() + inList / ItemList::rowHeight(text);
                    // A click in the blank space below the last item picks nothing and leaves the
                    // list open.
                    if (i < items_.count()) {
                        items_.select(i, rows);
                        picked = true;
                    }
                }
            }
        }
        if (scrolled) {
            redraw(hwnd);
            return MRFROMLONG(TRUE);
        }
        if (picked) {
            show(hwnd, false);
            // Picking the item that is already selected also tells the owner.
            selectionChanged(hwnd);
        } else if (fromTop < fieldHeight() || !isDropped()) {
            show(hwnd, !isDropped());
        }
        return MRFROMLONG(TRUE);
    }

    MRESULT key(HWND hwnd, KeyStroke k, bool& handled) {
        bool dropped = isDropped();
        bool toggle = (k.virtualKey == VK_DOWN && (k.flags & KC_ALT)) ||
                      k.virtualKey == VK_F1 + 3 || k.virtualKey == VK_SPACE;
        // Enter and Escape are taken only while the list is down; otherwise they reach the dialog.
        bool close = dropped && (k.virtualKey == VK_ENTER || k.virtualKey == VK_NEWLINE ||
                                 k.virtualKey == VK_ESC);
        bool move = !toggle && (k.virtualKey == VK_UP || k.virtualKey == VK_DOWN ||
                                k.virtualKey == VK_HOME || k.virtualKey == VK_END);
        // Releases of these keys are claimed too, so the dialog does not get a release without its
        // press.
        handled = toggle || close || move;
        if (!k.down || !handled) return nullptr;
        if (toggle || close) {
            // Auto-repeat of a toggle key is ignored, or holding it would open and close the list
            // in turn.
            if (!k.repeat || !toggle) show(hwnd, !dropped);
            return MRFROMLONG(TRUE);
        }
        bool changed;
        {
            std::lock_guard guard(lock);
            changed = items_.moveSelection(k.virtualKey, listRows());
        }
        if (changed) selectionChanged(hwnd);
        return MRFROMLONG(TRUE);
    }

    bool isDropped() {
        std::lock_guard guard(lock);
        return dropped_;
    }

    // The field shows the new selection and the owner hears of it.
    void selectionChanged(HWND hwnd) {
        std::string shown;
        bool any;
        {
            std::lock_guard guard(lock);
            any = items_.selected() != LIT_NONE;
            // The text is copied under the lock, since the item may change once the lock is free.
            if (any) shown = items_.textOf(items_.selected());
        }
        // With nothing selected the field keeps its former text.
        if (any) WinSetWindowText(hwnd, shown.c_str());
        redraw(hwnd);
        notifyOwner(hwnd, CBN_LBSELECT);
    }

    ItemList items_;
    bool dropped_ = false;
    // Set by the first show(), which must size the window even though dropped_ does not change.
    bool shaped_ = false;
    // Written by remember() at WM_CREATE; show() places the window from these values each time.
    LONG fullX_ = 0, fullY_ = 0, fullCx_ = 0, fullCy_ = 0;
};

}  // namespace

std::unique_ptr<Control> makeComboBox(ULONG) {
    return std::make_unique<ComboBox>();
}

}  // namespace platform::pm
