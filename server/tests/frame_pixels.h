// Frames whose every pixel has its own colour, written in each of the client's layouts, and the
// colour a pixel is meant to show.
#pragma once

#include <cstdint>

namespace server_test {

// The colour (0x00RRGGBB) of frame pixel (x, y).
inline uint32_t frameColour(int32_t x, int32_t y) {
    const uint32_t r = static_cast<uint32_t>(x * 5 + 3) & 0xFF;
    const uint32_t g = static_cast<uint32_t>(y * 7 + 1) & 0xFF;
    const uint32_t b = static_cast<uint32_t>(x * 13 + y * 29 + 11) & 0xFF;
    return r << 16 | g << 8 | b;
}

// Writes a colour as a frame pixel of the depth: 32 "RGB4"/"BGR4", 24 "RGB3"/"BGR3" (bgr:
// blue in the lowest byte), 16 5-6-5 and 15 5-5-5 with red at the top.
inline void writePixel(uint8_t* frame, int32_t width, int32_t depth, bool bgr, int32_t x, int32_t y,
                       uint32_t colour) {
    const uint8_t r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
    const int bytes = depth == 15 ? 2 : depth / 8;
    uint8_t* p = frame + (static_cast<int64_t>(y) * width + x) * bytes;
    if (depth == 16 || depth == 15) {
        const uint16_t v = depth == 16
                               ? static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
                               : static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
        p[0] = v & 0xFF;
        p[1] = v >> 8;
        return;
    }
    p[0] = bgr ? b : r;
    p[1] = g;
    p[2] = bgr ? r : b;
    if (depth == 32) p[3] = 0;
}

// The colour with each channel cut to the bits the depth keeps (top bits).
inline uint32_t keptBits(uint32_t colour, int32_t depth) {
    if (depth == 16) return colour & 0xF8FCF8;
    if (depth == 15) return colour & 0xF8F8F8;
    return colour;
}

}  // namespace server_test
