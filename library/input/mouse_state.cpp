// The shared mouse flags with their values at load time.
#include "input/mouse_state.h"

std::atomic<uint8_t> mouseGrab{0};
std::atomic<uint8_t> mouseRel{1};
std::atomic<uint8_t> mouseMoved{0};
std::atomic<uint8_t> mouseUngrabbedByFocus{0};

std::atomic<int32_t> PMCenterX{0};
std::atomic<int32_t> PMCenterY{0};
