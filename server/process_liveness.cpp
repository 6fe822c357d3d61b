// A process's state from /proc: gone, or a zombie, has ended.
#include "process_liveness.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace kavrith {

bool processEnded(PID pid) {
    if (pid == 0) return false;  // not known: never taken for gone
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return true;
    char line[512] = {};
    const size_t got = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[got] = '\0';
    // The state follows the command name's closing parenthesis (the name may hold one itself).
    const char* close = std::strrchr(line, ')');
    return !close || close[1] != ' ' || close[2] == 'Z' || close[2] == 'X';
}

}  // namespace kavrith
