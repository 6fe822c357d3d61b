// The direct blitters on the session: one blit context made from the client record (its
// screen, frame and palette, linebuffer, and on an 8-bit screen the colours the screen shows),
// drawn region by region between acquiring and releasing the screen through DIVE. Called with
// sessionLocks.offsetMaps held.
#pragma once

#include <platform/os2def.h>

#include "blitters/blit_context.h"

namespace zentravo {

// Draws regions[index] with blit. A bad index is refused (ERROR_INVALID_PARAMETER) before the
// screen is acquired. The blit's error, else the release's result.
ULONG blitSessionRegion(DirectBlitFn blit, LONG index);

// Draws every valid region with blit, the screen acquired once around them all. The first
// blit's error, else the release's result.
ULONG blitSessionRegions(DirectBlitFn blit);

}  // namespace zentravo
