// The client-state record, the callbacks, the viewport and the session's locks and flags.
#include "state/client.h"

ClientState mglclient;
ClientEvents mglevents;
ViewportState viewportState;
SessionLocks sessionLocks;
SessionFlags sessionFlags;
