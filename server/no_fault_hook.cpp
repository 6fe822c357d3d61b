// The installed server's step points: nothing happens at them, and nothing in the environment is
// read for them.
#include "steps.h"

namespace kavrith {

void reachStart() {}
void reachRequest(uint32_t) {}

}  // namespace kavrith
