// Storage of the state the command loop shares with the switch notifier.
#include "switch_state.h"

namespace kavrith {

SwitchState& switchState = *new SwitchState;

}  // namespace kavrith
