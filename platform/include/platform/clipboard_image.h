// The machine's clipboard bitmap as any process of the machine reads it: platformctl saves it,
// the presenter offers it to the host. Programs put it there with PM's clipboard calls.
#pragma once

#include <platform/export.h>

#include <cstdint>
#include <vector>

namespace platform {

struct ClipboardImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;  // rows top to bottom, red, green, blue bytes per pixel
};

// A copy of the clipboard's bitmap; false when the clipboard holds none (or no machine).
PLATFORM_API bool readClipboardImage(ClipboardImage* out);
// A number that changes whenever the clipboard's bitmap does.
PLATFORM_API uint32_t clipboardSerial();
// Waits until the serial differs from seen (true) or the limit passes (false).
PLATFORM_API bool waitClipboardChange(uint32_t seen, uint32_t timeoutMs);

}  // namespace platform
