// What a PM scan code means on a US keyboard: its character (plain and shifted) and its
// virtual key. Internal to PM's input routing.
#pragma once

#include <cstdint>

namespace platform::pm {

struct KeyMeaning {
    char plain = 0;
    char shifted = 0;
    uint16_t virtualKey = 0;
};
KeyMeaning keyMeaning(uint8_t scan);

// The modifier keys' scan codes.
inline constexpr uint8_t kScanLeftShift = 0x2A;
inline constexpr uint8_t kScanRightShift = 0x36;
inline constexpr uint8_t kScanLeftCtrl = 0x1D;
inline constexpr uint8_t kScanRightCtrl = 0x5B;
inline constexpr uint8_t kScanLeftAlt = 0x38;
inline constexpr uint8_t kScanRightAlt = 0x5E;

}  // namespace platform::pm
