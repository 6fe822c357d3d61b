// Pixel decoding of the screen formats (bytes in memory order, as their codes say).
#include "internal/surface_pixels.h"

#include <platform/dive.h>

#include "internal/pixel_formats.h"

namespace platform::presenter {
namespace {

bool usable(const SurfaceView& s, uint32_t row) {
    const uint32_t bits = formatBits(s.fourcc);
    if (!readableFormat(s.fourcc) || !s.pixels || row >= s.height) return false;
    // The pitch may exceed the row's bytes but not fall short: 10 pixels of 3 bytes need at least
    // 30. The 64-bit product keeps a huge width from wrapping round and passing.
    return uint64_t{s.width} * (bits / 8) <= s.pitchBytes;
}

// Calls emit once per pixel, left to right, with 8-bit channels. It checks nothing itself, so
// callers must pass usable first; the last branch takes whatever format is left as 4 bytes per
// pixel.
template <typename Emit>
void decodeRow(const SurfaceView& s, uint32_t row, Emit emit) {
    const uint8_t* p = s.pixels + static_cast<uint64_t>(row) * s.pitchBytes;
    const uint32_t f = s.fourcc;
    for (uint32_t x = 0; x < s.width; ++x) {
        uint32_t r = 0, g = 0, b = 0;
        if (f == FOURCC_LUT8 && s.palette) {
            const uint32_t c = s.palette[p[x]];
            r = c >> 16 & 0xFF;
            g = c >> 8 & 0xFF;
            b = c & 0xFF;
        } else if (f == FOURCC_LUT8) {
            // Without a palette the index itself is the grey level.
            r = g = b = p[x];
        } else if (f == FOURCC_R565) {
            const uint32_t v = p[2 * x] | uint32_t{p[2 * x + 1]} << 8;
            r = (v >> 11) & 0x1F;
            g = (v >> 5) & 0x3F;
            b = v & 0x1F;
            // Repeating the top bits below stretches each channel to the full 0 to 255: red 31
            // gives 248 | 7 = 255, red 16 gives 128 | 4 = 132.
            r = r << 3 | r >> 2;
            g = g << 2 | g >> 4;
            b = b << 3 | b >> 2;
        } else if (f == FOURCC_RGB3 || f == FOURCC_BGR3) {
            const uint8_t* q = p + 3 * x;
            r = f == FOURCC_RGB3 ? q[0] : q[2];
            g = q[1];
            b = f == FOURCC_RGB3 ? q[2] : q[0];
        } else {
            const uint8_t* q = p + 4 * x;
            r = f == FOURCC_RGB4 ? q[0] : q[2];
            g = q[1];
            b = f == FOURCC_RGB4 ? q[2] : q[0];
        }
        emit(x, r, g, b);
    }
}

}  // namespace

bool readableFormat(uint32_t fourcc) {
    return fourcc == FOURCC_LUT8 || fourcc == FOURCC_R565 || fourcc == FOURCC_RGB3 ||
           fourcc == FOURCC_BGR3 || fourcc == FOURCC_RGB4 || fourcc == FOURCC_BGR4;
}

// Needs room for s.width words in out, which stays untouched on false.
bool rowToXrgb(const SurfaceView& s, uint32_t row, uint32_t* out) {
    if (!out || !usable(s, row)) return false;
    decodeRow(s, row, [out](uint32_t x, uint32_t r, uint32_t g, uint32_t b) {
        out[x] = r << 16 | g << 8 | b;
    });
    return true;
}

// Writes 3 * s.width bytes, packed without row padding.
bool rowToRgb(const SurfaceView& s, uint32_t row, uint8_t* out) {
    if (!out || !usable(s, row)) return false;
    decodeRow(s, row, [out](uint32_t x, uint32_t r, uint32_t g, uint32_t b) {
        out[3 * x] = static_cast<uint8_t>(r);
        out[3 * x + 1] = static_cast<uint8_t>(g);
        out[3 * x + 2] = static_cast<uint8_t>(b);
    });
    return true;
}

}  // namespace platform::presenter
