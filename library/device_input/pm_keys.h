// The key table: PM scan codes 0..110 with their display names and MGL key codes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zentravo {

struct PMKeyEntry {
    const char* keyName;  // display name, constant text owned by the library
    uint8_t mglKey;       // MGL key code of the key
};

inline constexpr size_t kPMKeyCount = 111;

// Indexed by PM scan code (the top byte of a keyboard message's first parameter).
extern const PMKeyEntry pmKeys[kPMKeyCount];

// True when scanCode has an entry in pmKeys.
constexpr bool isPMScanCode(int64_t scanCode) {
    return scanCode >= 0 && scanCode < static_cast<int64_t>(kPMKeyCount);
}

}  // namespace zentravo
