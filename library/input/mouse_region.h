// The pointer's constraint rectangle, exchanged with the mouse device "MOUSE$".
#pragma once

#include <cstdint>

namespace zentravo {

// Reads the rectangle (first corner x, y, second corner x, y). The four values are written only
// when the device could be opened and the read succeeded; returns whether that happened.
bool getMouseConstrainedRegion(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
// Confines the pointer to the rectangle.
void setMouseConstrainedRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

}  // namespace zentravo
