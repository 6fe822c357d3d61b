// The host's keys (SDL scan codes, which name physical keys) as PM scan codes, and PM scan codes
// as MGL key codes for a full-screen session. Both follow from the key names of the library's
// key table: the host key called "Up arrow" gives the PM scan code that the table calls
// "Up arrow".
#pragma once

#include <cstdint>

namespace platform::presenter {

// PM scan code of a host key; 0 for a key that PM has no code for.
uint8_t pmScanFromHost(int sdlScancode);

// MGL key code of a PM scan code 0..110 (0 outside that range).
uint8_t mglKeyFromPmScan(uint8_t scan);

}  // namespace platform::presenter
