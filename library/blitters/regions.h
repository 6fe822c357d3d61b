// The visible rectangles that the direct blitters draw, one BlitRegion per rectangle, and the
// scratch line they share. The window procedure fills them when the visible region changes,
// holding sessionLocks.offsetMaps; the blitters read them under the same lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zentravo.h"

namespace zentravo {

// One visible rectangle of the client window: where it lies on the screen, which inclusive
// frame rectangle it shows, and its two offset maps (32-bit addresses in the shared arena).
struct BlitRegion {
    int16_t dstX;    // left edge on the screen, pixels
    int16_t dstY;    // top edge, counted down from the top of the screen
    uint16_t width;  // pixels
    uint16_t height;
    uint16_t srcX1;                     // first frame column shown
    uint16_t srcX2;                     // last frame column shown
    uint16_t srcY1;                     // first frame row shown
    uint16_t srcY2;                     // last frame row shown
    KVC_Address32<int32_t> xOffsetMap;  // width * 8 + 8 bytes
    KVC_Address32<int32_t> yOffsetMap;  // height * 4 + 4 bytes
};
static_assert(sizeof(BlitRegion) == 24, "BlitRegion is 24 bytes");
static_assert(offsetof(BlitRegion, xOffsetMap) == 16);
static_assert(offsetof(BlitRegion, yOffsetMap) == 20);

// The window's blit regions and the scan line the blits share; guarded by sessionLocks.offsetMaps.
struct BlitRegions {
    BlitRegion* entries = nullptr;  // allocated entries
    int32_t allocated = 0;
    int32_t valid = 0;  // entries valid now
    // Scratch memory of one screen scan line. A blit uses it only when lineBufferBytes covers
    // the row it builds; without it, every screen row is converted from the frame on its own.
    uint8_t* lineBuffer = nullptr;
    uint32_t lineBufferBytes = 0;
};
extern BlitRegions blitRegions;

// Replaces the line buffer with bytes of zeroed memory; false (and no line buffer) when that fails.
bool allocateLineBuffer(uint32_t bytes);
void freeLineBuffer();

// Allocates both offset maps of an entry in the shared arena, sized for its current width and
// height (width * 8 + 8 and height * 4 + 4 bytes, in one block). False when out of memory.
bool allocateOffsetMaps(BlitRegion& region);
// Frees the maps of an entry and clears both addresses; harmless on an entry without maps.
void freeOffsetMaps(BlitRegion& region);

}  // namespace zentravo
