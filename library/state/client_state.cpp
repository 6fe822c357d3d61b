// The client-state record, the callbacks, the viewport and the session's locks and flags.
#include "state/client.h"

namespace zentravo {

ClientState mglclient;
ClientEvents mglevents;
ViewportState viewportState;
SessionLocks sessionLocks;
SessionFlags sessionFlags;

}  // namespace zentravo
