// MGL's blitter: a source rectangle of one pixel buffer to a destination rectangle of another,
// converted between pixel formats (pixman) and scaled by nearest neighbour, clipped to both
// buffers. Pure: it knows buffers, not device contexts.
#pragma once

#include <platform/os2def.h>

#include <cstdint>
#include <vector>

namespace platform::mgl {

struct PixelBuffer {
    uint8_t* pixels = nullptr;
    int64_t width = 0, height = 0;
    int64_t pitchBytes = 0;
    ULONG fourcc = 0;                   // LUT8, R555, R565, RGB3, BGR3, RGB4 or BGR4
    const uint32_t* palette = nullptr;  // 0x00RRGGBB colours of a LUT8 source
};

// Rectangle with right and bottom exclusive, in any int range.
struct Rect {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// Largest side of a buffer the blitter takes (pixman's coordinates must hold it).
inline constexpr int64_t kMaxSide = 16384;

enum class BlitResult { Done, Unsupported };

// True when src can be drawn onto dst: any colour format onto a colour one, LUT8 onto a colour
// format through its palette, and LUT8 onto LUT8 index for index.
bool canBlit(ULONG src, ULONG dst);

// Destination pixel (d.left + i, d.top + j) takes source pixel
// (s.left + floor((2i + 1) * sw / (2 dw)), s.top + floor((2j + 1) * sh / (2 dh))): the source
// pixel under the destination pixel's centre; an unscaled copy is the case sw = dw, sh = dh.
// Only destination pixels that lie inside dst and sample a pixel inside src are written; an
// empty or inverted rectangle draws nothing. scratch keeps its memory between calls.
BlitResult blit(const PixelBuffer& dst, const PixelBuffer& src, const Rect& s, const Rect& d,
                std::vector<uint8_t>& scratch);

}  // namespace platform::mgl
