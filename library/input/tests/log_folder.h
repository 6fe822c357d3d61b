// A working folder of a test suite's own, with the library's debug log open in it: the suite
// moves into a fresh temporary folder at its start, and back out (removing it) at its end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "state/client.h"

using namespace zentravo;

namespace input_test {

// Makes /tmp/<name>-XXXXXX, moves into it and opens the log there; *before keeps where the suite
// was.
inline void enterLogFolder(const char* name, std::filesystem::path* folder,
                           std::filesystem::path* before) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    *folder = pattern;
    *before = std::filesystem::current_path();
    std::filesystem::current_path(*folder);
    ASSERT_TRUE(kvcLogOpen());
}

// Closes the log, goes back and removes the folder.
inline void leaveLogFolder(const std::filesystem::path& folder,
                           const std::filesystem::path& before) {
    kvcLogClose();
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}

}  // namespace input_test
