// The expected result of one converted pixel, written out by hand for the tests: colours are
// widened by repeating their top bits (so white stays white) and narrowed by dropping the
// bottom bits; onto a "LUT8" screen a colour becomes the entry of the screen's palette nearest
// to it cut to five bits a channel, and a "LUT8" source's index the entry the screen gives it.
#pragma once

#include <platform/dive.h>
#include <platform/fourcc.h>

#include <cstdint>
#include <cstring>

namespace reference {

struct Rgb {
    uint8_t r, g, b;
};

// palette: 256 entries of blue, green, red, spare.
inline Rgb decode(FOURCC f, const uint8_t* p, const uint8_t* palette) {
    if (f == FOURCC_LUT8) return {palette[4 * p[0] + 2], palette[4 * p[0] + 1], palette[4 * p[0]]};
    if (f == FOURCC_R565) {
        const uint32_t w = p[0] | p[1] << 8;
        const uint32_t r = w >> 11, g = (w >> 5) & 0x3F, b = w & 0x1F;
        return {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
                static_cast<uint8_t>(b << 3 | b >> 2)};
    }
    if (f == FOURCC_RGB3 || f == FOURCC_RGB4) return {p[0], p[1], p[2]};
    return {p[2], p[1], p[0]};  // "BGR3", "BGR4"
}

// Writes the colour bytes of one screen pixel (the spare byte of 4-byte pixels is left alone).
inline void encode(FOURCC f, Rgb c, uint8_t* out) {
    if (f == FOURCC_R565) {
        const uint32_t w = (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
        out[0] = static_cast<uint8_t>(w);
        out[1] = static_cast<uint8_t>(w >> 8);
    } else if (f == FOURCC_RGB3 || f == FOURCC_RGB4) {
        out[0] = c.r, out[1] = c.g, out[2] = c.b;
    } else {
        out[0] = c.b, out[1] = c.g, out[2] = c.r;
    }
}

// An 8-bit screen as the reference sees it: its palette (0x00RRGGBB), and the entry each index
// of a "LUT8" source becomes (null: the index itself).
struct IndexScreen {
    const uint32_t* palette = nullptr;
    const uint8_t* fromSource = nullptr;
};

// The first entry of the palette with the least sum of squared differences to c.
inline uint8_t nearest(const uint32_t* palette, Rgb c) {
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const int dr = c.r - static_cast<int>(palette[i] >> 16 & 0xFF);
        const int dg = c.g - static_cast<int>(palette[i] >> 8 & 0xFF);
        const int db = c.b - static_cast<int>(palette[i] & 0xFF);
        if (dr * dr + dg * dg + db * db < bestDistance) {
            bestDistance = dr * dr + dg * dg + db * db;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// A colour cut to five bits a channel and widened again.
inline Rgb fiveBits(Rgb c) {
    auto cut = [](uint8_t v) { return static_cast<uint8_t>((v & 0xF8) | v >> 5); };
    return {cut(c.r), cut(c.g), cut(c.b)};
}

// The number of bytes of a screen pixel that carry colour (or the index).
inline uint32_t significantBytes(FOURCC f) {
    return f == FOURCC_RGB4 || f == FOURCC_BGR4 ? 3 : platform::fourccBits(f) / 8;
}

// True when the screen pixel at screenPixel is what source pixel sourcePixel becomes.
inline bool converts(FOURCC src, const uint8_t* sourcePixel, const uint8_t* palette, FOURCC dst,
                     const uint8_t* screenPixel, const IndexScreen& screen = {}) {
    uint8_t expected[4] = {};
    if (dst == FOURCC_LUT8 && src == FOURCC_LUT8)
        expected[0] = screen.fromSource ? screen.fromSource[sourcePixel[0]] : sourcePixel[0];
    else if (dst == FOURCC_LUT8)
        expected[0] = nearest(screen.palette, fiveBits(decode(src, sourcePixel, palette)));
    else
        encode(dst, decode(src, sourcePixel, palette), expected);
    return std::memcmp(expected, screenPixel, significantBytes(dst)) == 0;
}

}  // namespace reference
