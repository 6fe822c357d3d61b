// The backend that shows the machine's screen on the host, as PM sees it: one struct of
// operations per backend (the presenter's SDL window, or none), which the backend registers;
// PM starts and stops whichever is registered without knowing which it is.
#pragma once

namespace platform {

struct DisplayDriver {
    const char* name;
    void (*start)();  // PM has taken the desktop in this process
    void (*stop)();   // PM has let the desktop go
};

// Registers the backend that PM drives (the last registration wins; null goes back to none).
void registerDisplayDriver(const DisplayDriver* driver);
// The registered backend, or the "none" driver that does nothing.
const DisplayDriver& displayDriver();

}  // namespace platform
