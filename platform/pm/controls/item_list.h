// The items of a list box or of a combo box's list: texts with 32-bit handles, one selection,
// the first row shown; the LM_* messages on them; keyboard moves; and drawing the rows and the
// vertical scroll bar. The owner holds its control lock around every call.
#pragma once

#include <string>
#include <vector>

#include "control.h"
#include "control_drawing.h"

namespace platform::pm {

class ItemList {
  public:
    struct Item {
        std::string text;
        ULONG handle = 0;
    };

    // An LM_* message: handled = false for any other message. selectionChanged tells the owner
    // to notify a selection (LM_SELECTITEM, as a person's selection would).
    MRESULT message(ULONG msg, MPARAM mp1, MPARAM mp2, bool& handled, bool& selectionChanged);
    // Up, Down, Home, End, PageUp, PageDown move the selection; false when it did not change.
    bool moveSelection(USHORT virtualKey, LONG visibleRows);
    // Selects an item (LIT_NONE: none) and brings it into view.
    void select(LONG index, LONG visibleRows);
    // Scrolls by rows, kept within the items.
    void scroll(LONG rows, LONG visibleRows);

    LONG count() const { return static_cast<LONG>(items_.size()); }
    LONG selected() const { return selected_; }
    LONG top() const { return top_; }
    const std::string& textOf(LONG i) const { return items_[static_cast<size_t>(i)].text; }

    // Row height for the text style.
    static LONG rowHeight(TextStyle t);
    // Draws the visible rows into area, the selected row highlighted (and outlined when
    // focused), with a scroll bar at the right when the items do not fit.
    void paint(ScreenPainter& p, const RECTL& area, TextStyle t, bool enabled, bool focused) const;
    // Width of the scroll bar, and what a click at y (area coordinates from the top) on it does.
    static constexpr LONG kScrollBarWidth = 14;
    void clickScrollBar(LONG yFromTop, LONG areaHeight, LONG visibleRows);

  private:
    std::vector<Item> items_;
    LONG selected_ = LIT_NONE;
    LONG top_ = 0;
};

}  // namespace platform::pm
