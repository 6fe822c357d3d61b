// Reading a screen surface's pixels as plain colours, whatever its format: for the host window
// and for screenshots.
#pragma once

#include <cstdint>

namespace platform::presenter {

struct SurfaceView {
    const uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitchBytes = 0;
    uint32_t fourcc = 0;
    const uint32_t* palette = nullptr;  // 0x00RRGGBB colours of a "LUT8" surface, if it has them
};

// True for the formats that can be read: LUT8 (through the surface's palette; grey levels for
// a view given none), R565, RGB3, BGR3, RGB4 and BGR4.
bool readableFormat(uint32_t fourcc);

// Row `row` as 0x00RRGGBB words (width of them). False for an unreadable format, a row
// outside the surface or a pitch too small for the width.
bool rowToXrgb(const SurfaceView& s, uint32_t row, uint32_t* out);
// Row `row` as red, green, blue bytes (3 * width of them). Same refusals.
bool rowToRgb(const SurfaceView& s, uint32_t row, uint8_t* out);

}  // namespace platform::presenter
