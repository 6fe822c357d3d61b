// The server's command loop: reads the command queue one element at a time and carries each
// request out completely before it reads the next; while idle it closes clients that went away.
#pragma once

#include <platform/os2def.h>

#include <cstdint>

namespace kavrith {

struct CommandLoop;

// Runs until the last client has closed (or gone), a read fails, or an unknown code arrives.
void runCommandLoop(HQUEUE commandQueue);
// Carries out one element of the command queue (its code and data word) completely; an
// unknown code ends the loop.
void carryOut(CommandLoop& loop, ULONG code, uint32_t dataWord);

}  // namespace kavrith
