// Clipping of a blit region to the screen and the frame, shared by the offset maps and the
// blitters so that both always agree on where a rectangle starts.
#pragma once

#include <cstdint>

#include "blitters/regions.h"

namespace zentravo {

// One direction of a clipped region. The ratio of frame pixels per screen pixel is the exact
// fraction num / den: products with it are truncated exactly, so a geometry always maps the
// same way (floating point can land one pixel short where a product is a whole number).
struct AxisClip {
    int32_t dst0 = 0;  // first screen pixel written
    int32_t dst1 = 0;  // one past the last screen pixel written
    int32_t src0 = 0;  // frame pixel shown at dst0
    int32_t span = 0;  // the advances never carry the frame position past src0 + span
    int64_t num = 0;
    int64_t den = 1;

    int32_t count() const { return dst1 - dst0; }
};

struct RegionClip {
    AxisClip x;
    AxisClip y;

    bool empty() const { return x.count() <= 0 || y.count() <= 0; }
};

// The screen is screenPitch x screenHeight pixels, the frame frameWidth x frameHeight. The
// shown frame rectangle is also kept inside the frame, whatever the region says: a start past
// the frame's edge is moved onto its last pixel, and the span ends at the frame's edge.
RegionClip clipRegion(const BlitRegion& region, int32_t screenPitch, int32_t screenHeight,
                      int32_t frameWidth, int32_t frameHeight);

}  // namespace zentravo
