// platformctl's commands. Each takes its arguments (already counted against the command's
// usage) and returns the exit status: 0 done, 1 the machine refused or failed, 2 a bad argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platformctl {

using Arguments = std::vector<std::string>;

int keyCommand(const Arguments& args);
int typeCommand(const Arguments& args);
int pointerCommand(const Arguments& args);
int motionCommand(const Arguments& args);
int buttonCommand(const Arguments& args);
int windowsCommand(const Arguments& args);
int alarmsCommand(const Arguments& args);
int framesCommand(const Arguments& args);
int screenshotCommand(const Arguments& args);
int clipboardCommand(const Arguments& args);
int joystickCommand(const Arguments& args);

// A whole decimal number (or 0x hexadecimal) within [low, high]; nothing otherwise.
std::optional<int64_t> parseNumber(const std::string& text, int64_t low, int64_t high);
// Prints "platformctl: <command>: <message>" on stderr and returns status.
int complain(const char* command, const std::string& message, int status);

}  // namespace platformctl
