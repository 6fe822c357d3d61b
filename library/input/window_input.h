// The window procedure's input branches: keys, buttons, pointer moves and focus.
#pragma once

#include <platform/pm.h>

#include <optional>

namespace zentravo {

// Handles an input message of the client window. Returns the answer when the message must not
// get default processing; nothing when the window procedure goes on to it (also for messages
// that are not input).
std::optional<MRESULT> windowInputMessage(ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace zentravo
