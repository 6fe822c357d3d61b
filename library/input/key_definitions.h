// Key definitions: the two points where the rest of the library meets them.
#pragma once

#include <cstdint>

namespace zentravo {

// Offers a key press (press true) or release to the key definitions. Returns true when a
// definition took the key, which then does not reach the client.
bool keyDefinitionOffer(int32_t mglKey, bool press);
// Plays one frame's step of the playing definition; run first by KVC_advanceFrame.
void keyDefinitionPlaybackStep();

}  // namespace zentravo
