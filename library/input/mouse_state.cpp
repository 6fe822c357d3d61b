// The shared mouse state with its values at load time.
#include "input/mouse_state.h"

MouseState mouseState;
