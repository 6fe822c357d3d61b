// Where the running test program lies. The build puts every program in one folder, so a test
// finds the programs it starts (peers, tools, the server) beside itself.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace testing_support {

// The running program's own file; empty when it cannot be read.
inline std::string programPath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// The folder that holds the running program; "." when it cannot be read.
inline std::string programDirectory() {
    const std::string self = programPath();
    return self.empty() ? "." : std::filesystem::path(self).parent_path().string();
}

}  // namespace testing_support
