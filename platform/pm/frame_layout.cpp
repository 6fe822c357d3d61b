// Frame geometry: pure functions of the frame-creation flags and the frame's size.
#include "frame_layout.h"

#include <algorithm>

namespace platform::pm {

// Works out where the parts of a frame lie from its creation flags and size, in coordinates that
// count up from the lower-left corner. frameMetrics gives the thickness of border, title row and
// menu row, and the other functions derive their results from it, so drawing sizes and hit tests
// agree. Nothing is stored between calls.
FrameMetrics frameMetrics(ULONG fcf) {
    FrameMetrics m;
    if (fcf & FCF_SIZEBORDER)
        m.border = PM_CX_SIZEBORDER;
    else if (fcf & FCF_DLGBORDER)
        m.border = PM_CX_DLGBORDER;
    else if (fcf & FCF_BORDER)
        m.border = PM_CX_BORDER;
    // Any one of these parts reserves the whole title row, even without FCF_TITLEBAR.
    if (fcf & (FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_MAXBUTTON))
        m.titleRow = PM_CY_TITLEBAR;
    // The menu bar is reserved even though menu resources are not loaded: the client keeps
    // the size it would have with its menu.
    if (fcf & FCF_MENU) m.menuRow = PM_CY_MENU;
    return m;
}

// The inverse of clientFromFrame; both must add and remove the same rows, or a frame made for a
// client would not give that client back.
RECTL frameFromClient(ULONG fcf, const RECTL& c) {
    FrameMetrics m = frameMetrics(fcf);
    return {c.xLeft - m.border, c.yBottom - m.border, c.xRight + m.border,
            c.yTop + m.border + m.titleRow + m.menuRow};
}

RECTL clientFromFrame(ULONG fcf, const RECTL& f) {
    FrameMetrics m = frameMetrics(fcf);
    return {f.xLeft + m.border, f.yBottom + m.border, f.xRight - m.border,
            f.yTop - m.border - m.titleRow - m.menuRow};
}

// A frame smaller than its border and rows would give a rectangle turned inside out; it is made
// empty instead.
RECTL clientRect(ULONG fcf, LONG cx, LONG cy) {
    RECTL r = clientFromFrame(fcf, {0, 0, cx, cy});
    if (r.xRight < r.xLeft) r.xRight = r.xLeft;
    if (r.yTop < r.yBottom) r.yTop = r.yBottom;
    return r;
}

// Fills the title row from both ends: system menu at the left, maximize at the right, minimize
// beside it, and the title gets what is left. With a border of 4, a row of 20 and a width of 200,
// these are 4 to 24, 176 to 196, 156 to 176 and 24 to 156.
FrameParts frameParts(ULONG fcf, LONG cx, LONG cy) {
    FrameMetrics m = frameMetrics(fcf);
    FrameParts p;
    p.client = clientRect(fcf, cx, cy);
    LONG left = m.border, right = cx - m.border;
    LONG top = cy - m.border, bottom = top - m.titleRow;
    if (m.titleRow) {
        LONG size = m.titleRow;
        if (fcf & FCF_SYSMENU) {
            p.sysMenu = {left, bottom, std::min(left + size, right), top};
            left = p.sysMenu.xRight;
        }
        if (fcf & FCF_MAXBUTTON) {
            // In a narrow frame the button shrinks, down to no width, rather than reaching over
            // what is already placed at the left.
            p.maxButton = {std::max(right - size, left), bottom, right, top};
            right = p.maxButton.xLeft;
        }
        if (fcf & FCF_MINBUTTON) {
            p.minButton = {std::max(right - size, left), bottom, right, top};
            right = p.minButton.xLeft;
        }
        if (fcf & FCF_TITLEBAR) p.title = {left, bottom, std::max(left, right), top};
    }
    if (m.menuRow) {
        p.menuBar = {m.border, bottom - m.menuRow, cx - m.border, bottom};
    }
    return p;
}

// Points on the right and top limits are outside, as cx and cy are sizes. edges may be null;
// otherwise it is cleared first and set only for a sizing border.
FrameHit frameHitTest(ULONG fcf, LONG cx, LONG cy, POINTL p, unsigned* edges) {
    if (edges) *edges = 0;
    if (p.x < 0 || p.y < 0 || p.x >= cx || p.y >= cy) return FrameHit::None;
    FrameParts parts = frameParts(fcf, cx, cy);
    if (inRect(parts.sysMenu, p)) return FrameHit::SysMenu;
    if (inRect(parts.minButton, p)) return FrameHit::MinButton;
    if (inRect(parts.maxButton, p)) return FrameHit::MaxButton;
    if (inRect(parts.title, p)) return FrameHit::Title;
    if (inRect(parts.menuBar, p)) return FrameHit::MenuBar;
    if (inRect(parts.client, p)) return FrameHit::Client;
    FrameMetrics m = frameMetrics(fcf);
    if (!(fcf & FCF_SIZEBORDER) || m.border == 0) return FrameHit::None;
    // Corners grab two edges: the corner zone reaches a title row's height along each side.
    LONG corner = std::max<LONG>(m.border, PM_CY_TITLEBAR);
    unsigned e = 0;
    // With a border of 4 and a corner of 20, the point (10, 2) lies on the bottom edge and within
    // 20 of the left side, so it grabs both. At (30, 2) it grabs the bottom alone.
    if (p.x < m.border || (p.x < corner && (p.y < m.border || p.y >= cy - m.border)))
        e |= kEdgeLeft;
    if (p.x >= cx - m.border || (p.x >= cx - corner && (p.y < m.border || p.y >= cy - m.border)))
        e |= kEdgeRight;
    if (p.y < m.border || (p.y < corner && (p.x < m.border || p.x >= cx - m.border)))
        e |= kEdgeBottom;
    if (p.y >= cy - m.border || (p.y >= cy - corner && (p.x < m.border || p.x >= cx - m.border)))
        e |= kEdgeTop;
    if (edges) *edges = e;
    return e ? FrameHit::Border : FrameHit::None;
}

LONG minimizedWidth(ULONG fcf) {
    FrameMetrics m = frameMetrics(fcf);
    return 2 * m.border + 4 * PM_CY_TITLEBAR + 120;
}

LONG minimumTrackWidth(ULONG fcf) {
    FrameMetrics m = frameMetrics(fcf);
    return 2 * m.border + 4 * PM_CY_TITLEBAR;
}

// The extra 1 leaves a single row of client between the border and the rows above.
LONG minimumTrackHeight(ULONG fcf) {
    FrameMetrics m = frameMetrics(fcf);
    return 2 * m.border + m.titleRow + m.menuRow + 1;
}

}  // namespace platform::pm
