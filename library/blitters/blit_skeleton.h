// The one skeleton of every direct blitter: clip the region to the screen, then walk the rows
// of the row map, converting a frame row once into the line buffer and copying it to every screen
// row of a run that shows it, with the plain column walk (8-, 24- and 32-bit screens) or the
// pixel-pair walk (16-bit screens). The maps are checked once per call against the clip and
// the frame, so no map can make a blit read outside the frame or write outside the rectangle.
#pragma once

#include <platform/errors.h>
#include <platform/os2def.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blitters/blit_context.h"
#include "blitters/column_walks.h"
#include "blitters/map_checks.h"
#include "blitters/offset_maps.h"
#include "blitters/pixel_conversions.h"
#include "blitters/region_clip.h"
#include "blitters/regions.h"
#include "blitters/row_kernels.h"

namespace zentravo {

namespace blit {

inline int32_t bytesPerPixel(uint32_t bits) {
    return static_cast<int32_t>((bits + 7) / 8);
}

// The row walk of the skeleton over a clipped region whose maps have been checked.
template <class Conv, class Walk>
void walkRows(const Conv& conv, const Walk& walk, const RegionClip& clip, const BlitContext& c,
              int32_t alignedX) {
    constexpr int SB = Conv::kSrcBytes;
    constexpr int DB = Conv::kDstBytes;
    const int32_t rows = clip.y.count();
    const int32_t* rowMap = c.yMap;
    const size_t frameLine = static_cast<size_t>(c.frame.width) * SB;
    const size_t screenLine = static_cast<size_t>(c.screen.pitch) * DB;
    const uint8_t* frame = c.frame.pixels;
    uint8_t* const linebuffer = c.lineBuffer;
    const uint8_t* s0 = frame + static_cast<size_t>(clip.y.src0) * frameLine +
                        static_cast<size_t>(clip.x.src0) * SB;
    uint8_t* d0 = c.screen.pixels + static_cast<size_t>(clip.y.dst0) * screenLine +
                  static_cast<size_t>(alignedX) * DB;
    // The bytes of a row that the walk writes, from the (pair-aligned) row start.
    const size_t lead = static_cast<size_t>(walk.lead) * DB;
    const size_t bytes = static_cast<size_t>(walk.cols) * DB;
    const bool useLine = linebuffer && lead + bytes <= c.lineBufferBytes;

    int64_t advanced = 0;
    for (int32_t i = 0; i < rows; ++i) {
        const uint8_t* s = s0 + static_cast<size_t>(advanced) * frameLine;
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

// The policy of a blit: those that read the frame's palette prepare it from the context's;
// those that read the screen's colours take them from its screen.
template <class Conv>
Conv makeConversion(const BlitContext& c) {
    if constexpr (std::is_constructible_v<Conv, const BlitScreen&>)
        return Conv(c.screen);
    else if constexpr (std::is_constructible_v<Conv, const uint8_t*>)
        return Conv(c.frame.palette);
    else
        return Conv{};
}

// One direct blit of the context's rectangle. Pair: the screen has 16 bits per pixel and the
// column map is in pixel-pair form. Returns NO_ERROR, or an error code when the rectangle
// cannot be drawn (missing buffers, maps that do not fit, a frame or screen depth other than the
// routine's, an 8-bit screen without its colours for a frame that needs them); then nothing is
// written.
template <class Conv, bool Pair>
ULONG directBlit(const BlitContext& c) {
    constexpr int SB = Conv::kSrcBytes;
    constexpr int DB = Conv::kDstBytes;
    const int32_t* xmap = c.xMap;
    const int32_t* ymap = c.yMap;
    if (!xmap || !ymap || !c.screen.pixels || !c.frame.pixels ||
        (Conv::kNeedsScreenColours && !c.screen.nearest))
        return ERROR_INVALID_ADDRESS;
    if (bytesPerPixel(c.screen.bits) != DB) return ERROR_INVALID_PARAMETER;
    if (bytesPerPixel(c.frame.bits) != SB) return ERROR_INVALID_PARAMETER;

    const int32_t frameWidth = c.frame.width;
    const int32_t frameHeight = c.frame.height;
    // The pair map remembers how remapOffsets widened the entry; the clip is that of the
    // rectangle itself, exactly as the map was built.
    const PairEntry* pairs = reinterpret_cast<const PairEntry*>(xmap);
    BlitRegion geometry = c.region;
    if (Pair && !pairMapGeometry(c.region, pairs, &geometry)) return ERROR_INVALID_PARAMETER;
    const RegionClip clip =
        clipRegion(geometry, c.screen.pitch, c.screen.height, frameWidth, frameHeight);
    if (clip.empty()) return NO_ERROR;

    const Conv conv = makeConversion<Conv>(c);
    const RowKernels* kernels = &rowKernels(Conv::kRowOp);
    const int32_t cols = clip.x.count();
    const int64_t colRoom = static_cast<int64_t>(frameWidth) - 1 - clip.x.src0;
    const int64_t rowRoom = static_cast<int64_t>(frameHeight) - 1 - clip.y.src0;
    if (!checkAdvances(ymap, clip.y.count(), rowRoom, nullptr)) return ERROR_INVALID_PARAMETER;
    if constexpr (Pair) {
        const int32_t alignedX = clip.x.dst0 & ~1;
        const int32_t lead = clip.x.dst0 - alignedX;
        const PairCheck check = checkPairMap(pairs, geometry.width + 1u, lead, cols, colRoom);
        if (!check.ok) return ERROR_INVALID_PARAMETER;
        const PairWalk<Conv> walk{pairs, check.end, lead, cols, check.rule, kernels};
        walkRows(conv, walk, clip, c, alignedX);
    } else {
        Advances rule = Advances::General;
        if (!checkAdvances(xmap, cols, colRoom, &rule)) return ERROR_INVALID_PARAMETER;
        const PlainWalk<Conv> walk{xmap, cols, rule, kernels};
        walkRows(conv, walk, clip, c, clip.x.dst0);
    }
    return NO_ERROR;
}

}  // namespace blit

}  // namespace zentravo
