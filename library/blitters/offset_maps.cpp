// remapOffsets: the column and row offset maps of one blit region.
#include "blitters/offset_maps.h"

#include <algorithm>

#include "blitters/region_clip.h"
#include "state/client.h"

namespace zentravo {

namespace {

// Plain form: map[j] is how many frame pixels to advance after screen pixel j, so pixel j
// shows frame pixel min(trunc(j * ratio), span) past the first. The running sum never passes
// span; the advance after the last pixel is cut to what is left of it.
void buildPlainMap(int32_t* map, const AxisClip& c) {
    const int32_t count = c.count();
    if (count <= 0 || c.span < 0) return;
    int64_t acc = c.num;  // the running fraction, in units of 1 / den
    int64_t sum = 0;
    int32_t j = 0;
    if (acc / c.den > c.span) {
        map[j++] = c.span;
    } else {
        for (;;) {
            const int64_t g = acc / c.den;
            map[j++] = static_cast<int32_t>(g);
            sum += g;
            acc -= g * c.den;
            if (j >= count || sum > c.span) break;
            acc += c.num;
            if (acc / c.den + sum > c.span) {
                map[j++] = static_cast<int32_t>(c.span - sum);
                break;
            }
        }
    }
    // Pixels after the span's end repeat its last frame pixel.
    std::fill(map + j, map + std::max(j, count), 0);
}

// Pixel-pair form for 16-bit screens. Each entry is one screen word of two pixels; a
// rectangle that starts on an odd column is widened one pixel to the left (whose half is
// kept), one that ends on an odd count one pixel to the right (likewise kept).
void buildPairMap(BlitRegion& region, PairEntry* map, const AxisClip& c) {
    const int32_t cols = c.count();
    uint16_t leftPad = 0, rightPad = 0;
    uint32_t e = 1;
    if (cols > 0) {
        uint32_t flags = 0;
        uint16_t skip1 = 0;
        bool pending;
        if (c.dst0 & 1) {
            region.dstX = static_cast<int16_t>(region.dstX - 1);
            region.width = static_cast<uint16_t>(region.width + 1);
            leftPad = 1;
            map[e++] = PairEntry{PAIR_FIRST_KEEP | PAIR_SECOND_NEXT, 0, 0};
            pending = false;
        } else {
            flags = PAIR_FIRST_NEXT;
            pending = true;
        }
        int64_t acc = 0;  // in units of 1 / den
        int64_t sum = 0;
        // Every column of the rectangle gets its pixel: once the span is used up, the columns
        // left repeat its last frame pixel.
        for (int32_t k = 1; k < cols; ++k) {
            acc += c.num;
            const int64_t g = std::min<int64_t>(acc / c.den, c.span - sum);
            const auto skip = static_cast<uint16_t>(g >= 2 ? g - 1 : 0);
            if (pending) {
                const uint32_t second = g == 0   ? PAIR_SECOND_REPEAT
                                        : g == 1 ? PAIR_SECOND_NEXT
                                                 : PAIR_SECOND_SKIP;
                map[e++] = PairEntry{flags | second, skip1, skip};
                pending = false;
            } else {
                flags = g == 0 ? PAIR_FIRST_REPEAT : g == 1 ? PAIR_FIRST_NEXT : PAIR_FIRST_SKIP;
                skip1 = skip;
                pending = true;
            }
            sum += g;
            acc -= g * c.den;
        }
        if (pending) {
            map[e++] = PairEntry{flags | PAIR_SECOND_KEEP, skip1, 0};
            region.width = static_cast<uint16_t>(region.width + 1);
            rightPad = 1;
        }
    }
    map[0] = PairEntry{e, leftPad, rightPad};
}

}  // namespace

void buildOffsetMaps(BlitRegion& region, int32_t* xMap, int32_t* yMap, const BlitScreen& screen,
                     const BlitFrame& frame) {
    if (!xMap || !yMap || region.width == 0 || region.height == 0) return;
    const RegionClip clip =
        clipRegion(region, screen.pitch, screen.height, frame.width, frame.height);
    if (screen.bits == 16)
        buildPairMap(region, reinterpret_cast<PairEntry*>(xMap), clip.x);
    else
        buildPlainMap(xMap, clip.x);
    buildPlainMap(yMap, clip.y);
}

void remapOffsets(int32_t index) {
    if (!blitRegions.entries || index < 0 || index >= blitRegions.allocated) return;
    BlitRegion& region = blitRegions.entries[index];
    const auto toInt = [](uint32_t v) {
        return static_cast<int32_t>(std::min<uint32_t>(v, INT32_MAX));
    };
    BlitScreen screen;
    screen.pitch = toInt(mglclient.screenPitch);
    screen.height = toInt(mglclient.screenHeight);
    screen.bits = mglclient.screenBits;
    BlitFrame frame;
    frame.width = mglclient.frameWidth;
    frame.height = mglclient.frameHeight;
    buildOffsetMaps(region, region.xOffsetMap, region.yOffsetMap, screen, frame);
}

bool pairMapGeometry(const BlitRegion& region, const PairEntry* map, BlitRegion* original) {
    *original = region;
    if (!map) return false;
    const PairEntry header = map[0];
    if (header.skip1 > 1 || header.skip2 > 1 || header.skip1 + header.skip2 > region.width)
        return false;
    original->dstX = static_cast<int16_t>(region.dstX + header.skip1);
    original->width = static_cast<uint16_t>(region.width - header.skip1 - header.skip2);
    return true;
}

bool pairMapGeometry(const BlitRegion& region, BlitRegion* original) {
    return pairMapGeometry(region, pairMap(region), original);
}

}  // namespace zentravo
