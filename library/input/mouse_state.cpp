// The shared mouse state with its values at load time.
#include "input/mouse_state.h"

namespace zentravo {

MouseState mouseState;

}  // namespace zentravo
