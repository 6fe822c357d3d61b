// Offset maps: how far the blitters move in the frame after each screen column and row, so a
// blit scales without arithmetic per pixel. 16-bit screens get the column map in pixel-pair
// form (one entry per 32-bit screen word of two pixels).
#pragma once

#include <cstdint>

#include "blitters/blit_context.h"
#include "blitters/regions.h"

namespace zentravo {

// One aligned pair of screen pixels of a pixel-pair column map. Entry 0 is the header: flags
// holds the index one past the last entry used, skip1 and skip2 how many pixels remapOffsets
// widened the region by on its left and on its right (see pairMapGeometry).
struct PairEntry {
    uint32_t flags;
    uint16_t skip1;
    uint16_t skip2;
};
static_assert(sizeof(PairEntry) == 8);

inline constexpr uint32_t PAIR_FIRST_NEXT = 0x01;     // left = the next frame pixel
inline constexpr uint32_t PAIR_FIRST_REPEAT = 0x02;   // left = the pixel written before it
inline constexpr uint32_t PAIR_FIRST_KEEP = 0x04;     // left unchanged; right = the next pixel
inline constexpr uint32_t PAIR_FIRST_SKIP = 0x08;     // left = skip1 pixels past the next one
inline constexpr uint32_t PAIR_SECOND_NEXT = 0x10;    // right = the pixel after the left's
inline constexpr uint32_t PAIR_SECOND_REPEAT = 0x20;  // right = the left pixel
inline constexpr uint32_t PAIR_SECOND_KEEP = 0x40;    // right unchanged (last entry of a row)
inline constexpr uint32_t PAIR_SECOND_SKIP = 0x80;    // right = skip2 pixels past the left's next

inline PairEntry* pairMap(const BlitRegion& region) {
    return reinterpret_cast<PairEntry*>(region.xOffsetMap.get());
}

// Builds both offset maps of a region for a screen (pitch, height, bits) and a frame (width,
// height): xMap has room for region.width * 2 + 2 words, yMap for region.height + 1. On 16-bit
// screens it aligns the region to pixel pairs, moving dstX one pixel left and widening width as
// needed. Call once per region, after filling its geometry.
void buildOffsetMaps(BlitRegion& region, int32_t* xMap, int32_t* yMap, const BlitScreen& screen,
                     const BlitFrame& frame);

// Builds both offset maps of regions[index] in the maps it holds, for the screen and the frame
// in mglclient. Call once per entry, with sessionLocks.offsetMaps held, after filling the entry's
// geometry and maps.
void remapOffsets(int32_t index);

// The geometry a region had before the map builder aligned it to pixel pairs, from the header
// of its pair map; false when the header is not one that the builder wrote.
bool pairMapGeometry(const BlitRegion& region, const PairEntry* map, BlitRegion* original);
// The same for a region whose pair map is the one it holds.
bool pairMapGeometry(const BlitRegion& region, BlitRegion* original);

}  // namespace zentravo
