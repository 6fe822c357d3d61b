// The frame's pixel format and the viewport's clamping.
#include "state/frame_format.h"

#include <platform/dive.h>

#include <algorithm>

#include "state/client.h"

namespace zentravo {

bool chooseFrameFourcc(int32_t depth, uint32_t formatFlags, uint32_t* fourcc) {
    const bool bit0 = formatFlags & 1u;
    const bool bit1 = formatFlags & 2u;
    switch (depth) {
        case 8:
            *fourcc = bit0 && !bit1 ? FOURCC_LUT8 : 0;
            return true;
        case 15:
            *fourcc = bit0 ? FOURCC_LE12 : bit1 ? 0 : FOURCC_R555;
            return true;
        case 16:
            *fourcc = bit0 ? FOURCC_LE12 : bit1 ? 0 : FOURCC_R565;
            return true;
        case 24:
            *fourcc = bit0 ? 0 : bit1 ? FOURCC_BGR3 : FOURCC_RGB3;
            return true;
        case 32:
            *fourcc = bit0 ? 0 : bit1 ? FOURCC_BGR4 : FOURCC_RGB4;
            return true;
        default:
            return false;
    }
}

int32_t frameBytesPerPixel(int32_t depth) {
    switch (depth) {
        case 8:
            return 1;
        case 15:
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 0;
    }
}

Viewport clampViewport(Viewport v, int32_t width, int32_t height) {
    // A coordinate further out than any frame reaches is held at the limit first, so that the
    // steps below and every later difference or product of the stored corners stay far from
    // overflow whatever a client passes. No frame side exceeds kMaxFrameSide, so this changes
    // nothing that could be shown.
    for (int32_t* corner : {&v.x1, &v.y1, &v.x2, &v.y2})
        *corner = std::clamp(*corner, -kViewportLimit, kViewportLimit);
    const Viewport requested = v;
    if (requested.x2 <= requested.x1) v.x2 = requested.x1 + 1;
    if (requested.y2 <= requested.y1) v.y2 = requested.y1 + 1;
    if (requested.x1 < 0) v.x1 = 0;
    if (v.x2 >= width) v.x2 = width - 1;
    if (requested.y1 < 0) v.y1 = 0;
    if (v.y2 >= height) v.y2 = height - 1;
    // The last check is made for columns only.
    if (v.x2 <= v.x1) v.x2 = v.x1 + 1;
    return v;
}

void storeViewport(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t height) {
    const Viewport v = clampViewport({x1, y1, x2, y2}, width, height);
    sharedStore(viewportState.x1, v.x1);
    sharedStore(viewportState.y1, v.y1);
    sharedStore(viewportState.x2, v.x2);
    sharedStore(viewportState.y2, v.y2);
}

Viewport currentViewport() {
    return {sharedLoad(viewportState.x1), sharedLoad(viewportState.y1),
            sharedLoad(viewportState.x2), sharedLoad(viewportState.y2)};
}

Viewport shownViewport(Viewport v, int32_t width, int32_t height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    Viewport s;
    s.x1 = std::clamp(v.x1, 0, width - 1);
    s.x2 = std::clamp(v.x2, s.x1, width - 1);
    s.y1 = std::clamp(v.y1, 0, height - 1);
    s.y2 = std::clamp(v.y2, s.y1, height - 1);
    return s;
}

}  // namespace zentravo
