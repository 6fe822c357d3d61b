// The one skeleton of every direct blitter: clip the region to the screen, then walk the rows
// of the row map, converting a frame row once into linebuffer and copying it to every screen
// row of a run that shows it, with the plain column walk (8-, 24- and 32-bit screens) or the
// pixel-pair walk (16-bit screens). The maps are checked once per call against the clip and
// the frame, so no map can make a blit read outside the frame or write outside the rectangle.
#pragma once

#include <platform/dive.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "blitters/column_walks.h"
#include "blitters/map_checks.h"
#include "blitters/offset_maps.h"
#include "blitters/pixel_conversions.h"
#include "blitters/region_clip.h"
#include "blitters/regions.h"
#include "blitters/row_kernels.h"
#include "session/client.h"

namespace blit {

inline int32_t bytesPerPixel(uint32_t bits) {
    return static_cast<int32_t>((bits + 7) / 8);
}
inline int32_t toInt(uint32_t v) {
    return static_cast<int32_t>(std::min<uint32_t>(v, INT32_MAX));
}

// The row walk of the skeleton over a clipped region whose maps have been checked.
template <class Conv, class Walk>
void walkRows(const Conv& conv, const Walk& walk, const RegionClip& clip, const int32_t* rowMap,
              uint8_t* screen, int32_t pitch, int32_t alignedX, const uint8_t* frame,
              int32_t frameWidth) {
    constexpr int SB = Conv::kSrcBytes;
    constexpr int DB = Conv::kDstBytes;
    const int32_t rows = clip.y.count();
    const size_t frameLine = static_cast<size_t>(frameWidth) * SB;
    const size_t screenLine = static_cast<size_t>(pitch) * DB;
    const uint8_t* s0 = Conv::kReadsFrame ? frame + static_cast<size_t>(clip.y.src0) * frameLine +
                                                static_cast<size_t>(clip.x.src0) * SB
                                          : frame;
    uint8_t* d0 =
        screen + static_cast<size_t>(clip.y.dst0) * screenLine + static_cast<size_t>(alignedX) * DB;
    // The bytes of a row that the walk writes, from the (pair-aligned) row start.
    const size_t lead = static_cast<size_t>(walk.lead) * DB;
    const size_t bytes = static_cast<size_t>(walk.cols) * DB;
    const bool useLine = linebuffer && lead + bytes <= linebufferBytes;

    int64_t advanced = 0;
    for (int32_t i = 0; i < rows; ++i) {
        const uint8_t* s = Conv::kReadsFrame ? s0 + static_cast<size_t>(advanced) * frameLine : s0;
        uint8_t* d = d0 + static_cast<size_t>(i) * screenLine;
        if (rowMap[i] != 0) {
            walk.row(conv, s, d);
        } else if (useLine) {
            // A frame row shown on several screen rows is converted once.
            walk.row(conv, s, linebuffer);
            copyBytes(linebuffer + lead, d + lead, bytes);
            while (rowMap[i] == 0 && i + 1 < rows) {
                ++i;
                copyBytes(linebuffer + lead, d0 + static_cast<size_t>(i) * screenLine + lead,
                          bytes);
            }
        } else {
            walk.row(conv, s, d);
            while (rowMap[i] == 0 && i + 1 < rows) {
                ++i;
                walk.row(conv, s, d0 + static_cast<size_t>(i) * screenLine);
            }
        }
        advanced += rowMap[i];
    }
}

// One direct blit of regions[index]. Pair: the screen has 16 bits per pixel and the column
// map is in pixel-pair form. Returns DiveDeacquireFrameBuffer's result, or an error code when
// the region cannot be drawn (bad index, missing buffers, maps that do not fit, a frame or
// screen depth other than the routine's); then nothing is written.
template <class Conv, bool Pair>
ULONG directBlit(int32_t index) {
    constexpr int SB = Conv::kSrcBytes;
    constexpr int DB = Conv::kDstBytes;
    if (!regions || index < 0 || index >= validRegions || index >= numregions)
        return ERROR_INVALID_PARAMETER;
    const BlitRegion& region = regions[index];
    const int32_t* xmap = region.xOffsetMap;
    const int32_t* ymap = region.yOffsetMap;
    uint8_t* screen = mglclient.screenBuffer;
    const uint8_t* frame = mglclient.frameBuffer;
    if (!xmap || !ymap || !screen || (Conv::kReadsFrame && !frame)) return ERROR_INVALID_ADDRESS;
    if (bytesPerPixel(mglclient.screenBits) != DB) return ERROR_INVALID_PARAMETER;
    if (Conv::kReadsFrame && bytesPerPixel(static_cast<uint32_t>(mglclient.frameDepth)) != SB)
        return ERROR_INVALID_PARAMETER;

    const int32_t pitch = toInt(mglclient.screenPitch);
    const int32_t frameWidth = mglclient.frameWidth;
    const int32_t frameHeight = mglclient.frameHeight;
    // The pair map remembers how RemapOffsets widened the entry; the clip is that of the
    // rectangle itself, exactly as the map was built.
    BlitRegion geometry = region;
    if (Pair && !pairMapGeometry(region, &geometry)) return ERROR_INVALID_PARAMETER;
    const RegionClip clip =
        clipRegion(geometry, pitch, toInt(mglclient.screenHeight), frameWidth, frameHeight);

    RECTL whole{0, 0, 0, 0};
    DiveAcquireFrameBuffer(mglclient.hDive, &whole);  // not acted upon: the blit writes anyway
    ULONG result = NO_ERROR;
    if (!clip.empty()) {
        const Conv conv{};
        const RowKernels* kernels = &rowKernels(Conv::kRowOp);
        const int32_t cols = clip.x.count();
        const int64_t colRoom = static_cast<int64_t>(frameWidth) - 1 - clip.x.src0;
        const int64_t rowRoom = static_cast<int64_t>(frameHeight) - 1 - clip.y.src0;
        bool rowsOk = checkAdvances(ymap, clip.y.count(), rowRoom, nullptr);
        if constexpr (Pair) {
            const int32_t alignedX = clip.x.dst0 & ~1;
            const int32_t lead = clip.x.dst0 - alignedX;
            const PairEntry* map = reinterpret_cast<const PairEntry*>(xmap);
            const PairCheck check = checkPairMap(map, geometry.width + 1u, lead, cols, colRoom);
            if (rowsOk && check.ok) {
                const PairWalk<Conv> walk{map, check.end, lead, cols, check.rule, kernels};
                walkRows(conv, walk, clip, ymap, screen, pitch, alignedX, frame, frameWidth);
            } else {
                result = ERROR_INVALID_PARAMETER;
            }
        } else {
            Advances rule = Advances::General;
            if (rowsOk && checkAdvances(xmap, cols, colRoom, &rule)) {
                const PlainWalk<Conv> walk{xmap, cols, rule, kernels};
                walkRows(conv, walk, clip, ymap, screen, pitch, clip.x.dst0, frame, frameWidth);
            } else {
                result = ERROR_INVALID_PARAMETER;
            }
        }
    }
    const ULONG released = DiveDeacquireFrameBuffer(mglclient.hDive);
    return result != NO_ERROR ? result : released;
}

}  // namespace blit
