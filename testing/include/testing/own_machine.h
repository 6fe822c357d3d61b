// A machine of the test program's own: every run of a test program uses a machine named after
// the test and its process id, so runs side by side never see each other's objects.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct OwnMachine {
    std::string machine;
    std::string folder;  // the working folder, when one was asked for
};

// What a test's machine needs besides its name; peers started by the test inherit all of it.
// Built in steps: MachineOptions().set("PLATFORM_SCREEN", "640x480").ownFolder().
class MachineOptions {
  public:
    // PLATFORM_DISPLAY: headless unless told.
    MachineOptions& display(const char* value) {
        display_ = value;
        return *this;
    }
    // A further variable, set in the order given. A null value removes the variable, so a
    // setting left in the shell that runs the tests cannot change what the test sees.
    MachineOptions& set(const char* variable, const char* value) {
        variables_.emplace_back(variable, value);
        return *this;
    }
    // A fresh folder /tmp/<name>-XXXXXX becomes the working folder, so the files the program
    // writes where it stands (its log) are the test's own.
    MachineOptions& ownFolder() {
        ownFolder_ = true;
        return *this;
    }

  private:
    friend OwnMachine useOwnMachine(const char*, const MachineOptions&);
    const char* display_ = "none";
    std::vector<std::pair<const char*, const char*>> variables_;
    bool ownFolder_ = false;
};

// Chooses the machine, the display and the further variables for this process, and enters a
// folder of its own when asked; call before any platform call. A folder that cannot be made or
// entered ends the program: nothing the test would check could be trusted.
inline OwnMachine useOwnMachine(const char* name, const MachineOptions& options) {
    OwnMachine own{std::string(name) + "-" + std::to_string(getpid()), {}};
    setenv("PLATFORM_MACHINE", own.machine.c_str(), 1);
    setenv("PLATFORM_DISPLAY", options.display_, 1);
    for (const auto& [variable, value] : options.variables_)
        value ? setenv(variable, value, 1) : unsetenv(variable);
    if (options.ownFolder_) {
        own.folder = std::string("/tmp/") + name + "-XXXXXX";
        if (!mkdtemp(own.folder.data()) || chdir(own.folder.c_str()) != 0) {
            std::perror(("no working folder of its own for " + own.folder).c_str());
            std::abort();
        }
    }
    return own;
}

// The common case: the machine and the display only. Returns the machine's name.
inline std::string useOwnMachine(const char* name, const char* display = "none") {
    return useOwnMachine(name, MachineOptions().display(display)).machine;
}

}  // namespace testing_support
