// Clipping of a blit region to the screen and the frame.
#include "blitters/region_clip.h"

#include <algorithm>

namespace zentravo {

namespace {

// Clips the columns and the rows of a region separately, one clipAxis call for each. What the
// screen's edges cut off is turned into frame pixels by the truncated ratio num / den, and the
// source range is then held inside the frame.
AxisClip clipAxis(int32_t dst, int32_t size, int32_t src1, int32_t src2, int32_t screenSize,
                  int32_t frameSize) {
    AxisClip c;
    if (size <= 0 || screenSize <= 0 || frameSize <= 0) return c;
    // A source rectangle narrower than one pixel still shows its first pixel.
    c.num = std::max(src2 - src1 + 1, 0);
    c.den = size;
    int64_t src0 = src1;
    int64_t srcEnd = src2;
    if (dst < 0) {
        c.dst0 = 0;
        // With dst -3, size 10 and source 0 to 4, num is 5 and the start becomes 0 + 3 * 5 / 10 =
        // 1.
        src0 = src1 + static_cast<int64_t>(-dst) * c.num / c.den;
    } else {
        c.dst0 = dst;
    }
    if (static_cast<int64_t>(dst) + size > screenSize) {
        c.dst1 = screenSize;
        if (screenSize > dst)
            srcEnd = src1 + static_cast<int64_t>(screenSize - dst) * c.num / c.den;
    } else {
        c.dst1 = dst + size;
    }
    if (c.dst1 <= c.dst0) return AxisClip{};
    src0 = std::min<int64_t>(src0, frameSize - 1);
    // src0 is at most frameSize - 1 by now, so the clamp's bounds are in order and span can't be
    // negative.
    srcEnd = std::clamp<int64_t>(srcEnd, src0, frameSize - 1);
    c.src0 = static_cast<int32_t>(src0);
    c.span = static_cast<int32_t>(srcEnd - src0);
    return c;
}

}  // namespace

RegionClip clipRegion(const BlitRegion& region, int32_t screenPitch, int32_t screenHeight,
                      int32_t frameWidth, int32_t frameHeight) {
    RegionClip clip;
    clip.x =
        clipAxis(region.dstX, region.width, region.srcX1, region.srcX2, screenPitch, frameWidth);
    clip.y =
        clipAxis(region.dstY, region.height, region.srcY1, region.srcY2, screenHeight, frameHeight);
    return clip;
}

}  // namespace zentravo
