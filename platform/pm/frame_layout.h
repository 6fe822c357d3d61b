// Where a frame's controls sit: border, the row of system menu, title bar and min/max buttons,
// the menu bar and the client area, all in frame coordinates (origin lower left).
#pragma once

#include <platform/pm.h>

namespace platform::pm {

struct FrameMetrics {
    LONG border = 0;    // on every side
    LONG titleRow = 0;  // system menu, title bar, min/max buttons
    LONG menuRow = 0;   // the menu bar below the title row
};

FrameMetrics frameMetrics(ULONG fcf);
// Client rectangle of a frame of size cx x cy (empty when the frame is too small).
RECTL clientRect(ULONG fcf, LONG cx, LONG cy);
// Frame rectangle around a client rectangle, and back.
RECTL frameFromClient(ULONG fcf, const RECTL& client);
RECTL clientFromFrame(ULONG fcf, const RECTL& frame);

enum class FrameHit { None, Client, Title, SysMenu, MinButton, MaxButton, MenuBar, Border };
// Which edges a border hit grabs.
enum FrameEdge : unsigned { kEdgeLeft = 1, kEdgeRight = 2, kEdgeBottom = 4, kEdgeTop = 8 };

struct FrameParts {
    RECTL sysMenu{};  // empty rectangles for controls the frame does not have
    RECTL title{};
    RECTL minButton{};
    RECTL maxButton{};
    RECTL menuBar{};
    RECTL client{};
};
FrameParts frameParts(ULONG fcf, LONG cx, LONG cy);

// What the point (frame coordinates) is on; *edges gets the border edges for FrameHit::Border.
FrameHit frameHitTest(ULONG fcf, LONG cx, LONG cy, POINTL p, unsigned* edges);

// Width of a minimised frame: its border, title row controls and some room for the title.
LONG minimizedWidth(ULONG fcf);
// The smallest frame a person can size to.
LONG minimumTrackWidth(ULONG fcf);
LONG minimumTrackHeight(ULONG fcf);

inline bool inRect(const RECTL& r, POINTL p) {
    return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop;
}

}  // namespace platform::pm
