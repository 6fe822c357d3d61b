// The callback MGL makes when the server's session leaves the front and when it comes back.
#pragma once

#include <platform/mgl.h>

namespace kavrith {

// flags MGL_REACTIVATE: the session is back in front (result 1); anything else: it has left
// (result 0, returned only once mode work in progress is over).
int VideoSwitcher(MGLDC* dc, int flags);

}  // namespace kavrith
