// The frame's pixel format, its bytes per pixel, and the viewport's clamping against the frame.
#pragma once

#include <cstdint>

namespace zentravo {

// frameFourcc for a depth and the two low bits of the format flags. False for a depth the
// library does not take (only 8, 15, 16, 24 and 32); a supported depth may still give no
// format (0), which no blitter takes.
bool chooseFrameFourcc(int32_t depth, uint32_t formatFlags, uint32_t* fourcc);

// Bytes per frame pixel: 1 for 8, 2 for 15 and 16, 3 for 24, 4 for 32; 0 for any other depth.
int32_t frameBytesPerPixel(int32_t depth);

// The largest frame side the library takes: blit regions carry frame coordinates in 16 bits
// and screen coordinates in signed 16 bits.
inline constexpr int32_t kMaxFrameSide = 32767;

// How far out a stored viewport corner may lie, either way: well past the largest frame side, so
// that a corner beyond every frame stays beyond it, and small enough that sums and products of
// corners never overflow.
inline constexpr int32_t kViewportLimit = 2 * kMaxFrameSide + 2;

struct Viewport {
    int32_t x1, y1, x2, y2;
};

// Stores a requested viewport into the viewport globals and clamps it against a frame of
// width x height, in the library's fixed order of steps.
void storeViewport(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t height);

// The same steps on plain values, for callers that only want the result.
Viewport clampViewport(Viewport requested, int32_t width, int32_t height);

// The part of the viewport that is shown: the clamping can leave a left column or top row at or
// beyond the frame's edge, or a right column one past it, so what the window shows is the
// viewport pulled inside the frame. Never reads outside a frame of width x height (both > 0).
Viewport shownViewport(Viewport viewport, int32_t width, int32_t height);

// The viewport globals, read whole.
Viewport currentViewport();

}  // namespace zentravo
