// The nearest entry of a 256-colour palette, for whoever writes colours onto an 8-bit screen:
// one colour at a time, or all at once as a look-up table from five bits per channel. Colours
// are 0x00RRGGBB words; "nearest" is the smallest sum of squared channel differences, the
// lowest index among equals.
#pragma once

#include <cstdint>

namespace platform {

// Cells of the look-up table: red, green and blue cut to five bits, red in the top bits
// (index = r5 << 10 | g5 << 5 | b5), the cell order pixman's 8-bit formats use.
inline constexpr uint32_t kColourCells = 32768;

constexpr uint32_t colourCell(uint32_t rgb) {
    return ((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x3E0) | ((rgb >> 3) & 0x1F);
}

// The colour a cell stands for: each five-bit channel widened by repeating its top bits, so the
// cells of black and white stand for black and white.
constexpr uint32_t cellColour(uint32_t cell) {
    auto widen = [](uint32_t c5) { return (c5 << 3) | (c5 >> 2); };
    return widen((cell >> 10) & 0x1F) << 16 | widen((cell >> 5) & 0x1F) << 8 | widen(cell & 0x1F);
}

inline uint8_t nearestEntry(const uint32_t (&palette)[256], uint32_t rgb) {
    const int32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    uint32_t best = 0, bestDistance = UINT32_MAX;
    for (uint32_t i = 0; i < 256; ++i) {
        const int32_t dr = r - static_cast<int32_t>((palette[i] >> 16) & 0xFF);
        const int32_t dg = g - static_cast<int32_t>((palette[i] >> 8) & 0xFF);
        const int32_t db = b - static_cast<int32_t>(palette[i] & 0xFF);
        const auto distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// For every cell, the nearest entry to the colour the cell stands for. Each cell takes two
// passes over the palette that vectorise (the distances and their least, then the first entry
// that has it); a whole table takes a few milliseconds, on 2 KiB of stack.
inline void fillNearestTable(const uint32_t (&palette)[256], uint8_t (&table)[kColourCells]) {
    int32_t red[256], green[256], blue[256];
    for (uint32_t i = 0; i < 256; ++i) {
        red[i] = static_cast<int32_t>((palette[i] >> 16) & 0xFF);
        green[i] = static_cast<int32_t>((palette[i] >> 8) & 0xFF);
        blue[i] = static_cast<int32_t>(palette[i] & 0xFF);
    }
    int32_t redGreen[256], distance[256];
    for (uint32_t cell = 0; cell < kColourCells; ++cell) {
        const uint32_t colour = cellColour(cell);
        if ((cell & 0x1F) == 0) {  // a new red and green: their part of every distance
            const int32_t r = static_cast<int32_t>(colour >> 16);
            const int32_t g = static_cast<int32_t>((colour >> 8) & 0xFF);
            for (uint32_t i = 0; i < 256; ++i)
                redGreen[i] = (r - red[i]) * (r - red[i]) + (g - green[i]) * (g - green[i]);
        }
        const int32_t b = static_cast<int32_t>(colour & 0xFF);
        int32_t least = INT32_MAX;
        for (uint32_t i = 0; i < 256; ++i) {
            distance[i] = redGreen[i] + (b - blue[i]) * (b - blue[i]);
            least = distance[i] < least ? distance[i] : least;
        }
        uint32_t first = 0;
        while (distance[first] != least) ++first;
        table[cell] = static_cast<uint8_t>(first);
    }
}

}  // namespace platform
