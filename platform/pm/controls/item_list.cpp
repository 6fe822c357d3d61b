// Items, selection and scrolling shared by the list box and the combo box.
#include "item_list.h"

#include <algorithm>
#include <cstring>

#include "control_drawing.h"
#include "internal/pm_colours.h"

namespace platform::pm {

// Keeps the items, one selected index and the index of the top visible row, and answers LM_
// messages on them. It has no lock and no window: the owning control guards it, repaints, and
// reports a selection when changed comes back true. Keys enter through moveSelection() and scroll
// bar clicks through clickScrollBar(). Row counts are passed in by the caller or worked out from
// the area painted, so both must rest on rowHeight() for drawing and clicks to agree.
MRESULT ItemList::message(ULONG msg, MPARAM mp1, MPARAM mp2, bool& handled, bool& changed) {
    handled = true;
    changed = false;
    // The cast through SHORT restores negative values: 0xFFFF becomes -1 and not 65535.
    auto index = static_cast<LONG>(static_cast<SHORT>(SHORT1FROMMP(mp1)));
    bool valid = index >= 0 && index < count();
    auto at = [&](LONG i) -> Item& { return items_[static_cast<size_t>(i)]; };
    switch (msg) {
        case LM_QUERYITEMCOUNT:
            return MRFROMLONG(static_cast<ULONG>(count()));
        case LM_INSERTITEM: {
            // A negative index or one past the end appends.
            LONG pos = index < 0 || index > count() ? count() : index;
            const char* t = static_cast<const char*>(mp2);
            items_.insert(items_.begin() + pos, Item{t ? t : "", 0});
            // Keeps the same item selected: with item 2 selected, an insertion at 1 moves the
            // selection to 3.
            if (selected_ != LIT_NONE && selected_ >= pos) ++selected_;
            return MRFROMLONG(static_cast<ULONG>(pos));
        }
        case LM_DELETEITEM:
            if (!valid) return MRFROMLONG(static_cast<ULONG>(count()));
            items_.erase(items_.begin() + index);
            if (selected_ == index)
                selected_ = LIT_NONE;
            else if (selected_ > index)
                --selected_;
            // Deleting the last of five items while it is the top row moves top_ from 4 to 3; an
            // emptied list gets 0.
            top_ = std::clamp<LONG>(top_, 0, std::max<LONG>(count() - 1, 0));
            return MRFROMLONG(static_cast<ULONG>(count()));
        case LM_DELETEALL:
            items_.clear();
            selected_ = LIT_NONE;
            top_ = 0;
            return MRFROMLONG(TRUE);
        case LM_SELECTITEM:
            // A zero mp2 deselects, but only if the index is the selected one; LIT_NONE clears
            // whatever is selected.
            if (index == LIT_NONE || !LONGFROMMP(mp2)) {
                if (index == LIT_NONE || selected_ == index) selected_ = LIT_NONE;
            } else if (valid) {
                selected_ = index;
                // The number of visible rows is not known here, so this scrolls only upwards;
                // select() does both directions.
                if (selected_ < top_) top_ = selected_;
            } else {
                return MRFROMLONG(FALSE);
            }
            // Reached by selecting and deselecting alike, even when the selection was already so.
            changed = true;
            return MRFROMLONG(TRUE);
        case LM_QUERYSELECTION:
            return MRFROMLONG(static_cast<ULONG>(selected_));
        case LM_SETITEMTEXT:
            if (!valid) return MRFROMLONG(FALSE);
            at(index).text = mp2 ? static_cast<const char*>(mp2) : "";
            return MRFROMLONG(TRUE);
        case LM_QUERYITEMTEXTLENGTH:
            return MRFROMLONG(valid ? static_cast<ULONG>(at(index).text.size())
                                    : static_cast<ULONG>(LIT_ERROR));
        case LM_QUERYITEMTEXT: {
            auto* out = static_cast<char*>(mp2);
            size_t room = SHORT2FROMMP(mp1);
            if (!valid || !out || room == 0) return MRFROMLONG(0);
            // The room includes the terminating zero: with room for 5, "Combo" is cut to "Comb"
            // and the reply is 4.
            size_t n = std::min(room - 1, at(index).text.size());
            std::memcpy(out, at(index).text.data(), n);
            out[n] = '\0';
            return MRFROMLONG(static_cast<ULONG>(n));
        }
        case LM_SETITEMHANDLE:
            if (!valid) return MRFROMLONG(FALSE);
            at(index).handle = LONGFROMMP(mp2);
            return MRFROMLONG(TRUE);
        case LM_QUERYITEMHANDLE:
            return MRFROMLONG(valid ? at(index).handle : 0);
        case LM_SETTOPINDEX:
            if (valid) top_ = index;
            return MRFROMLONG(valid ? TRUE : FALSE);
        case LM_QUERYTOPINDEX:
            // An empty list has no top row, so it reports LIT_NONE although top_ is 0.
            return MRFROMLONG(static_cast<ULONG>(count() ? top_ : LIT_NONE));
        default:
            handled = false;
            return nullptr;
    }
}

// Returns true only if the selection moved, so a key pressed at either end of the list tells the
// owner nothing.
bool ItemList::moveSelection(USHORT vk, LONG rows) {
    if (items_.empty()) return false;
    LONG last = count() - 1, cur = selected_;
    // A page is one row less than is visible, so one row stays in sight: 5 rows move by 4.
    LONG page = std::max<LONG>(rows - 1, 1);
    LONG next = cur;
    switch (vk) {
        case VK_UP:
            // With nothing selected, the arrow and page keys start at the first item.
            next = cur == LIT_NONE ? 0 : cur - 1;
            break;
        case VK_DOWN:
            next = cur == LIT_NONE ? 0 : cur + 1;
            break;
        case VK_HOME:
            next = 0;
            break;
        case VK_END:
            next = last;
            break;
        case VK_PAGEUP:
            next = cur == LIT_NONE ? 0 : cur - page;
            break;
        case VK_PAGEDOWN:
            next = cur == LIT_NONE ? 0 : cur + page;
            break;
        default:
            return false;
    }
    next = std::clamp<LONG>(next, 0, last);
    if (next == cur) return false;
    select(next, rows);
    return true;
}

// An index out of range clears the selection and leaves the scroll position alone.
void ItemList::select(LONG index, LONG rows) {
    selected_ = index >= 0 && index < count() ? index : LIT_NONE;
    if (selected_ == LIT_NONE) return;
    if (selected_ < top_) top_ = selected_;
    // Scrolls just far enough to make the item the last visible row: with 5 rows and top_ 0,
    // selecting item 7 sets top_ to 3. A row count of 0 skips this.
    if (rows > 0 && selected_ >= top_ + rows) top_ = selected_ - rows + 1;
}

void ItemList::scroll(LONG rows, LONG visibleRows) {
    // The last page stays full: 20 items in 5 rows stop at top_ 15. The selection does not move
    // and may scroll out of sight.
    top_ = std::clamp<LONG>(top_ + rows, 0, std::max<LONG>(count() - visibleRows, 0));
}

LONG ItemList::rowHeight(TextStyle t) {
    // At least 12 pixels, two of them spacing: a font 14 high gives rows of 16.
    return std::max(fontMetrics(t.pixels, t.bold).height, 10) + 2;
}

// y counts downwards from the top of the bar. Between the arrows, the upper half pages up and the
// lower half pages down, wherever the thumb is.
void ItemList::clickScrollBar(LONG y, LONG height, LONG rows) {
    // The same arrow size as in paint(); the limit of a third leaves a middle part in a very low
    // list.
    LONG arrow = std::min<LONG>(kScrollBarWidth, height / 3);
    if (y < arrow)
        scroll(-1, rows);
    else if (y >= height - arrow)
        scroll(1, rows);
    else if (y < height / 2)
        scroll(-std::max<LONG>(rows - 1, 1), rows);
    else
        scroll(std::max<LONG>(rows - 1, 1), rows);
}

void ItemList::paint(ScreenPainter& p, const RECTL& area, TextStyle t, bool enabled,
                     bool focused) const {
    LONG rowH = rowHeight(t);
    LONG height = area.yTop - area.yBottom;
    // Only whole rows are drawn, though at least one even in an area lower than a row.
    LONG rows = std::max<LONG>(height / rowH, 1);
    bool bar = count() > rows;
    RECTL rowsArea = area;
    // The bar takes its width from the rows, so labels and highlight end beside it.
    if (bar) rowsArea.xRight -= kScrollBarWidth;
    for (LONG r = 0; r < rows && top_ + r < count(); ++r) {
        LONG i = top_ + r;
        // Row 0 touches the top of the area and later rows go down, which means a falling y.
        RECTL row{rowsArea.xLeft, area.yTop - (r + 1) * rowH, rowsArea.xRight,
                  area.yTop - r * rowH};
        bool sel = i == selected_;
        if (sel) p.fill(row, enabled ? kHighlight : kShadow);
        RECTL label{row.xLeft + 3, row.yBottom, row.xRight - 2, row.yTop};
        drawLabel(p, label, textOf(i), t, Align::Left,
                  sel       ? kHighlightText
                  : enabled ? kText
                            : kDisabledText,
                  false);
        // The dots go on last, over the highlight and the label.
        if (sel && focused) drawFocus(p, row);
    }
    if (!bar) return;
    // The scroll bar: an arrow button at each end, the thumb in between.
    RECTL track{rowsArea.xRight, area.yBottom, area.xRight, area.yTop};
    p.fill(track, kScrollTrack);
    LONG arrow = std::min<LONG>(kScrollBarWidth, height / 3);
    RECTL up{track.xLeft, track.yTop - arrow, track.xRight, track.yTop};
    RECTL down{track.xLeft, track.yBottom, track.xRight, track.yBottom + arrow};
    for (const RECTL& b : {up, down}) {
        p.fill(b, kFace);
        drawBevel(p, b, true);
    }
    LONG cx = (track.xLeft + track.xRight) / 2;
    for (LONG k = 0; k < 4; ++k) {
        // The two arrows mirror each other, each widening from 1 to 7 pixels away from its tip.
        p.fill({cx - k, up.yTop - 5 - k, cx + k + 1, up.yTop - 4 - k}, kDark);
        p.fill({cx - k, down.yBottom + 4 + k, cx + k + 1, down.yBottom + 5 + k}, kDark);
    }
    LONG span = track.yTop - track.yBottom - 2 * arrow;
    // The thumb's share of the span is that of the visible rows, but at least 6 pixels: a span of
    // 100 with 5 of 20 items visible gives 25.
    LONG thumbH = std::max<LONG>(span * rows / count(), 6);
    // Spreads the remaining travel over the possible top rows: with that thumb of 25, top_ 15 of
    // 15 moves it down by 75, to the end of the span. Multiplying before dividing keeps the
    // precision.
    LONG thumbTop = up.yBottom - (span - thumbH) * top_ / std::max<LONG>(count() - rows, 1);
    RECTL thumb{track.xLeft, thumbTop - thumbH, track.xRight, thumbTop};
    p.fill(thumb, kFace);
    drawBevel(p, thumb, true);
}

}  // namespace platform::pm
