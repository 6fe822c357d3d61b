// Reading a full-screen session's mode surface back, and the colour of one of its pixels.
#pragma once

#include <platform/os2def.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace server_test {

struct Screen {
    uint32_t width = 0, height = 0, pitch = 0;
    ULONG fourcc = 0;
    std::vector<uint8_t> pixels;
    uint32_t palette[256] = {};  // realised colours of an 8-bit mode, 0x00RRGGBB

    // The pixel's colour as 0x00RRGGBB (5- and 6-bit channels in their top bits).
    uint32_t colourAt(uint32_t x, uint32_t y) const;
};

// A copy of the session's current mode surface; nothing when it has none.
std::optional<Screen> readScreen(ULONG session);

}  // namespace server_test
