// The window's size tied to the viewport through a scale in thousandths.
#include <platform/pm.h>

#include "state/client.h"
#include "state/frame_format.h"
#include "window/window.h"

namespace zentravo {

std::optional<MRESULT> sizeChanged(MPARAM mp2) {
    const int32_t w = SHORT1FROMMP(mp2);
    const int32_t h = SHORT2FROMMP(mp2);
    const Viewport v = currentViewport();
    const int32_t viewWidth = v.x2 - v.x1 + 1;
    const int32_t viewHeight = v.y2 - v.y1 + 1;
    // The clamping keeps both at 2 or more for columns; rows can come out empty or inverted
    // when the top row lies below the frame, and then the scale is left as it was.
    if (viewWidth > 0) sharedStore(viewportState.xScale, w * 1000 / viewWidth);
    if (viewHeight > 0) sharedStore(viewportState.yScale, h * 1000 / viewHeight);
    return std::nullopt;
}

std::optional<MRESULT> setScale(MPARAM mp1, MPARAM mp2) {
    const int32_t sx = SHORT1FROMMP(mp1);
    const int32_t sy = SHORT2FROMMP(mp1);
    const HWND frame = sharedLoad(mglclient.hwndFrame);
    const HWND client = sharedLoad(mglclient.hwndClient);
    const Viewport v = currentViewport();

    // The stored corners lie within kViewportLimit, so the products fit in 64 bits and the
    // results in a LONG.
    RECTL rect{0, 0, static_cast<LONG>(int64_t{v.x2 - v.x1} * sx / 1000),
               static_cast<LONG>(int64_t{v.y2 - v.y1} * sy / 1000)};
    WinCalcFrameRect(frame, &rect, TRUE);
    const LONG fw = rect.xRight - rect.xLeft;
    const LONG fh = rect.yTop - rect.yBottom;

    SWP pos{};
    WinQueryWindowPos(frame, &pos);
    RECTL desktop{};
    WinQueryWindowRect(HWND_DESKTOP, &desktop);

    WinPostMsg(client, WM_VRNDISABLED, nullptr, nullptr);
    if (SHORT1FROMMP(mp2)) {
        const LONG x = desktop.xLeft + (desktop.xRight - desktop.xLeft) / 2 - fw / 2;
        const LONG y = desktop.yBottom + (desktop.yTop - desktop.yBottom) / 2 - fh / 2;
        WinSetWindowPos(frame, 0, x, y, fw + 1, fh + 1, SWP_MOVE | SWP_SIZE);
    } else {
        WinSetWindowPos(frame, 0, pos.x, pos.y, fw + 1, fh + 1, SWP_SIZE);
        // A frame pushed off the desktop's top, or whose top fell below its bottom, is moved
        // back. It keeps its current column: only its height put it off the desktop.
        const LONG top = pos.y + rect.yTop;
        if (top > desktop.yTop)
            WinSetWindowPos(frame, 0, pos.x, desktop.yTop - 1 - fh, 0, 0, SWP_MOVE);
        else if (top < desktop.yBottom)
            WinSetWindowPos(frame, 0, pos.x, desktop.yBottom + 49 - fh, 0, 0, SWP_MOVE);
    }
    WinPostMsg(client, WM_VRNENABLED, nullptr, nullptr);
    return std::nullopt;
}

}  // namespace zentravo
