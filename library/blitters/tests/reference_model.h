// An independent model of a direct blit, pixel by pixel: which frame pixel each screen pixel
// of a region shows (a closed form, no offset maps), and the bytes that pixel becomes on the
// screen (the formats' meanings, not the routines' code).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "blit_test_support.h"

namespace blittest {

struct Colour {
    uint8_t r = 0, g = 0, b = 0, fourth = 0, index = 0;
};

inline Colour decode(FOURCC format, const uint8_t* p, const uint8_t* palette) {
    Colour c;
    if (format == FOURCC_LUT8) {
        c.index = p[0];
        c.b = palette[p[0] * 4];
        c.g = palette[p[0] * 4 + 1];
        c.r = palette[p[0] * 4 + 2];
    } else if (format == FOURCC_R565) {
        const unsigned w = p[0] | p[1] << 8;
        c.r = static_cast<uint8_t>((w >> 11) << 3);
        c.g = static_cast<uint8_t>(((w >> 5) & 63) << 2);
        c.b = static_cast<uint8_t>((w & 31) << 3);
    } else if (format == FOURCC_RGB3 || format == FOURCC_RGB4) {
        c.r = p[0], c.g = p[1], c.b = p[2];
    } else {
        c.b = p[0], c.g = p[1], c.r = p[2];
    }
    if (format == FOURCC_RGB4 || format == FOURCC_BGR4) c.fourth = p[3];
    return c;
}

// The entry of an 8-bit screen's palette (0x00RRGGBB) that a colour becomes: the colour is cut
// to the top five bits of each channel and widened again by repeating them, then the palette
// is searched entry by entry for the least sum of squared differences, the first one winning.
// memo, when given, keeps the answers by the five-bit channels (-1: not searched yet).
inline uint8_t nearestOnScreen(const uint32_t* palette, const Colour& c,
                               std::vector<int16_t>* memo = nullptr) {
    const size_t key = (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
    if (memo && (*memo)[key] >= 0) return static_cast<uint8_t>((*memo)[key]);
    auto level = [](uint8_t v) { return (v >> 3) << 3 | v >> 5; };
    const int r = level(c.r), g = level(c.g), b = level(c.b);
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const int dr = r - static_cast<int>(palette[i] >> 16 & 0xFF);
        const int dg = g - static_cast<int>(palette[i] >> 8 & 0xFF);
        const int db = b - static_cast<int>(palette[i] & 0xFF);
        if (dr * dr + dg * dg + db * db < bestDistance) {
            bestDistance = dr * dr + dg * dg + db * db;
            best = i;
        }
    }
    if (memo) (*memo)[key] = static_cast<int16_t>(best);
    return static_cast<uint8_t>(best);
}

// What a pixel of format `from` becomes on a screen of format `to`; an 8-bit screen shows
// screenPalette (its answers kept in memo, when given).
inline std::vector<uint8_t> encode(FOURCC from, FOURCC to, const Colour& c,
                                   const uint32_t* screenPalette,
                                   std::vector<int16_t>* memo = nullptr) {
    if (to == FOURCC_LUT8)
        return {from == FOURCC_LUT8 ? c.index : nearestOnScreen(screenPalette, c, memo)};
    if (to == FOURCC_R565) {
        const unsigned w = (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
        return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
    }
    if (to == FOURCC_RGB3) return {c.r, c.g, c.b};
    if (to == FOURCC_BGR3) return {c.b, c.g, c.r};
    const uint8_t fourth = from == to ? c.fourth : 0;  // only a same-format copy keeps it
    if (to == FOURCC_RGB4) return {c.r, c.g, c.b, fourth};
    return {c.b, c.g, c.r, fourth};
}

// One direction: screen pixels first .. last - 1 are drawn; pixel first + k shows frame pixel
// shown[k]. The part of the rectangle left of (above) the screen moves the first frame pixel
// by the truncated product; every pixel after it shows trunc(k * ratio) pixels further on,
// never past the last frame pixel of the rectangle nor the frame's edge.
struct AxisModel {
    int32_t first = 0, last = 0;
    std::vector<int32_t> shown;
};

inline AxisModel modelAxis(int32_t dst, int32_t size, int32_t src1, int32_t src2,
                           int32_t screenSize, int32_t frameSize) {
    AxisModel m;
    m.first = std::max(dst, 0);
    m.last = std::min(dst + size, screenSize);
    if (size <= 0 || m.last <= m.first) {
        m.last = m.first;
        return m;
    }
    const int64_t num = std::max(src2 - src1 + 1, 0);
    int64_t start = src1 + (dst < 0 ? -int64_t{dst} * num / size : 0);
    start = std::min<int64_t>(start, frameSize - 1);
    const int64_t end = std::max<int64_t>(std::min(src2, frameSize - 1), start);
    for (int32_t k = 0; k < m.last - m.first; ++k)
        m.shown.push_back(static_cast<int32_t>(std::min<int64_t>(start + k * num / size, end)));
    return m;
}

// The screen as a blit of region g should leave it, starting from `screen`.
inline std::vector<uint8_t> expectedScreen(const Scene& scene, const Geometry& g,
                                           std::vector<uint8_t> screen) {
    std::vector<int16_t> memo(32768, -1);
    const AxisModel xs = modelAxis(g.dstX, g.width, g.srcX1, g.srcX2, g.screenPitch, g.frameWidth);
    const AxisModel ys =
        modelAxis(g.dstY, g.height, g.srcY1, g.srcY2, g.screenHeight, g.frameHeight);
    for (int32_t y = ys.first; y < ys.last; ++y)
        for (int32_t x = xs.first; x < xs.last; ++x) {
            const int32_t fx = xs.shown[x - xs.first];
            const int32_t fy = ys.shown[y - ys.first];
            const uint8_t* src =
                scene.frame.data() + (static_cast<size_t>(fy) * g.frameWidth + fx) * scene.srcBytes;
            const auto bytes =
                encode(scene.srcFormat, scene.dstFormat,
                       decode(scene.srcFormat, src, scene.palette()), scene.screenPalette, &memo);
            std::copy(
                bytes.begin(), bytes.end(),
                screen.begin() + (static_cast<ptrdiff_t>(y) * g.screenPitch + x) * scene.dstBytes);
        }
    return screen;
}

}  // namespace blittest
