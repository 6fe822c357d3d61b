// The points of the server's run that a test build can act on: the start, and each request once
// it has been read and before it is carried out. Two definitions exist and each program links
// one: the installed kavrith's (no_fault_hook.cpp) does nothing; the test build's (fault_hook.cpp)
// stops or kills the server at a step named in its environment.
#pragma once

#include <cstdint>

namespace kavrith {

// The server is about to create its command queue.
void reachStart();
// A request with this code has been read and is about to be carried out.
void reachRequest(uint32_t code);

}  // namespace kavrith
