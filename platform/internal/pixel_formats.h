// The pixel formats that screens and DIVE know, by their four-character codes.
#pragma once

#include <platform/dive.h>

#include <cstdint>
#include <string>

namespace platform {

// Bits per pixel of a screen or image format: 8, 16, 24 or 32; 0 for a code that no blit path
// handles ("R555", "LE12" or anything unknown).
constexpr uint32_t formatBits(FOURCC fourcc) {
    if (fourcc == FOURCC_LUT8) return 8;
    if (fourcc == FOURCC_R565) return 16;
    if (fourcc == FOURCC_RGB3 || fourcc == FOURCC_BGR3) return 24;
    if (fourcc == FOURCC_RGB4 || fourcc == FOURCC_BGR4) return 32;
    return 0;
}

// The code as four characters, lowest byte first.
inline std::string fourccText(FOURCC fourcc) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((fourcc >> (8 * i)) & 0xFF);
    return text;
}

}  // namespace platform
