// Single-selection list boxes: items with handles, selected by a click, the arrow keys, Home,
// End and the page keys; scrolled with the scroll bar. Every selection (also LM_SELECTITEM)
// tells the owner LN_SELECT; a double click or Enter tells it LN_ENTER.
#include "control_drawing.h"
#include "internal/pm_colours.h"
#include "item_list.h"

namespace platform::pm {
namespace {

// Turns pointer, key and LM_* messages into calls on one ItemList and tells the owner the outcome.
// message() works out the visible rows from the window's size, changes the list under the control
// lock, then redraws and notifies once the lock is released. paint() takes the same lock and
// leaves the rows and the scroll bar to the list.
class ListBox final : public Control {
  public:
    MRESULT message(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool& handled) override {
        bool changed = false;
        MRESULT r = nullptr;
        handled = true;
        ControlSize size = sizeOf(hwnd);
        {
            std::lock_guard guard(lock);
            LONG rows = visibleRows(size);
            switch (msg) {
                case WM_BUTTON1DOWN:
                case WM_BUTTON1DBLCLK: {
                    POINTL p = pointOf(mp1);
                    // Window y grows upwards but rows count from the top: in a box 100 high, a
                    // click at y = 99 gives 0.
                    LONG fromTop = size.cy - 1 - p.y;
                    if (items_.count() > rows && p.x >= size.cx - ItemList::kScrollBarWidth) {
                        items_.clickScrollBar(fromTop, size.cy, rows);
                        break;
                    }
                    LONG i = items_.top() + fromTop / ItemList::rowHeight(text);
                    // A click below the last item, or on the item already selected, changes
                    // nothing and sends no LN_SELECT.
                    if (i < items_.count() && i != items_.selected()) {
                        items_.select(i, rows);
                        changed = true;
                    }
                    r = MRFROMLONG(TRUE);
                    break;
                }
                case WM_CHAR: {
                    KeyStroke k = KeyStroke::from(mp1, mp2);
                    handled = movesSelection(k.virtualKey);
                    changed = handled && k.down && items_.moveSelection(k.virtualKey, rows);
                    break;
                }
                default:
                    r = items_.message(msg, mp1, mp2, handled, changed);
                    // The list is not given the row count with the message, so the new selection
                    // is brought into view here.
                    if (changed) items_.select(items_.selected(), rows);
                    break;
            }
        }
        if (handled || msg == WM_BUTTON1DOWN) redraw(hwnd);
        // The guard has ended by now, so an owner that sends this list a message in answer does
        // not meet a held lock.
        if (changed) notifyOwner(hwnd, LN_SELECT);
        if (msg == WM_BUTTON1DBLCLK) notifyOwner(hwnd, LN_ENTER);
        return r;
    }

    void paint(const ControlPaint& c) override {
        std::lock_guard guard(lock);
        c.painter.fill(c.box, kField);
        drawBevel(c.painter, c.box, false);
        RECTL inner{c.box.xLeft + 1, c.box.yBottom + 1, c.box.xRight - 1, c.box.yTop - 1};
        items_.paint(c.painter, inner, text, c.enabled, c.focused);
        if (c.focused && items_.selected() == LIT_NONE) drawFocus(c.painter, inner);
    }

  private:
    static bool movesSelection(USHORT vk) {
        return vk == VK_UP || vk == VK_DOWN || vk == VK_HOME || vk == VK_END || vk == VK_PAGEUP ||
               vk == VK_PAGEDOWN;
    }
    LONG visibleRows(ControlSize size) const {
        // Two pixels go to the bevel: with rows 16 high, a box of 100 shows 98 / 16 = 6. A box too
        // low for one row still counts as one.
        return std::max<LONG>((size.cy - 2) / ItemList::rowHeight(text), 1);
    }

    ItemList items_;
};

}  // namespace

std::unique_ptr<Control> makeListBox(ULONG) {
    return std::make_unique<ListBox>();
}

}  // namespace platform::pm
