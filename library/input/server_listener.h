// The listener thread: it reads the server's notifications on the client's listener queue (the
// switches between full screen and the desktop, and the input of the full-screen session) and
// polls the server for input every 500 ms while full screen is in front and nothing arrives.
#pragma once

#include <platform/os2def.h>

namespace zentravo {

// The thread's function, which the link starts (startServerLink). It reads the listener queue
// that the link has when it starts.
void listenerThread(ULONG);

}  // namespace zentravo
