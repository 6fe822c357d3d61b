// What a pixel format's four-character code says: the bits each pixel takes and the code as
// text, for the platform's screens, DIVE and MGL and for the library that logs them.
#pragma once

#include <platform/dive.h>

#include <cstdint>
#include <string>

namespace platform {

// Bits each pixel of the format takes in memory: 8, 16, 24 or 32; 0 for a code that has no
// whole-byte pixels or is unknown ("LE12", or anything else).
constexpr uint32_t fourccBits(FOURCC fourcc) {
    if (fourcc == FOURCC_LUT8) return 8;
    if (fourcc == FOURCC_R555 || fourcc == FOURCC_R565) return 16;
    if (fourcc == FOURCC_RGB3 || fourcc == FOURCC_BGR3) return 24;
    if (fourcc == FOURCC_RGB4 || fourcc == FOURCC_BGR4) return 32;
    return 0;
}

// The code as its four characters, lowest byte first (a zero byte stays in as '\0').
inline std::string fourccText(FOURCC fourcc) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((fourcc >> (8 * i)) & 0xFF);
    return text;
}

}  // namespace platform
