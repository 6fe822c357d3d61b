// Copies of mode surfaces through the machine's full-screen surfaces.
#include "screen_reader.h"

#include <platform/dive.h>
#include <platform/fullscreen.h>

#include <cstring>

namespace server_test {

// readScreen maps a session's surface, copies its pixels and palette into a Screen and releases
// the mapping, so colourAt decodes from that copy without touching the session again. x and y are
// not checked, so they must lie inside the surface.
uint32_t Screen::colourAt(uint32_t x, uint32_t y) const {
    const uint8_t* row = pixels.data() + static_cast<size_t>(y) * pitch;
    switch (fourcc) {
        case FOURCC_LUT8:
            return palette[row[x]];
        case FOURCC_R565: {
            uint16_t v = static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
            // Each channel fills the top bits of its byte and leaves the low bits zero, so 0xFFFF
            // gives 0xF8FCF8, not 0xFFFFFF.
            return (v >> 11 & 0x1F) << 19 | (v >> 5 & 0x3F) << 10 | (v & 0x1F) << 3;
        }
        case FOURCC_RGB3: {
            const uint8_t* p = row + 3 * x;
            return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
        }
        default: {
            const uint8_t* p = row + 4 * x;
            return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
        }
    }
}

std::optional<Screen> readScreen(ULONG session) {
    platform::FullScreenSurface surface;
    if (!platform::fullScreenSurface(session, &surface) ||
        !platform::mapFullScreenSurface(surface.address))
        return std::nullopt;
    Screen screen;
    screen.width = surface.width;
    screen.height = surface.height;
    screen.pitch = surface.pitchBytes;
    screen.fourcc = surface.fourcc;
    const uint8_t* pixels =
        reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(surface.address));
    // Whole rows are copied, padding included, so pitch holds for the copy too.
    screen.pixels.assign(pixels, pixels + static_cast<size_t>(surface.pitchBytes) * surface.height);
    std::memcpy(screen.palette, surface.palette, sizeof screen.palette);
    platform::releaseFullScreenSurface(surface.address);
    return screen;
}

}  // namespace server_test
