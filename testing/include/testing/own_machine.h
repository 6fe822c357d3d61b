// A machine of the test program's own: every run of a test program uses a machine named after
// the test and its process id, so runs side by side never see each other's objects.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testing_support {

// Chooses the machine (and the display, headless unless told) for this process; call before
// any platform call. Returns the machine's name.
inline std::string useOwnMachine(const char* name, const char* display = "none") {
    std::string machine = std::string(name) + "-" + std::to_string(getpid());
    setenv("PLATFORM_MACHINE", machine.c_str(), 1);
    setenv("PLATFORM_DISPLAY", display, 1);
    return machine;
}

}  // namespace testing_support
