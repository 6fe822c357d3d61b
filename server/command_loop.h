// The server's command loop: reads the command queue one element at a time and carries each
// request out completely before it reads the next; while idle it closes clients that went away.
#pragma once

#include <platform/os2def.h>

namespace kavrith {

// Runs until the last client has closed (or gone), a read fails, or an unknown code arrives.
void runCommandLoop(HQUEUE commandQueue);

}  // namespace kavrith
