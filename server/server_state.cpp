// Storage of the program-wide state.
#include "server_state.h"

namespace kavrith {

MGLDC* mglhdc = nullptr;
std::atomic<HQUEUE> VideoSwitcherNotificationQueue{0};
std::atomic<bool> allowMGLAPI{false};
bool needPaletteRefresh = false;
// Never destroyed: MGL's thread may still wait on it while the process ends.
ModeSwitchLock& mode_switching_mux = *new ModeSwitchLock;
event_t evt{};
uint32_t button = 0;

}  // namespace kavrith
