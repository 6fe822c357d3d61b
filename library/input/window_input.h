// The window procedure's input branches: keys, buttons, pointer moves and focus.
#pragma once

#include <platform/pm.h>

// Handles an input message of the client window. Returns true, with *result set, when the
// message must not get default processing; false when the window procedure goes on to it (also
// for messages that are not input).
bool windowInputMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* result);
