// The command line every program of the project shares: --help and --version answered on
// standard output with status 0, and a bad argument named in one line on standard error with
// status 2, as command-line tools usually do.
#pragma once

#include <zentravo/version.h>

#include <cstdio>
#include <cstring>

namespace zentravo {

inline constexpr int kBadArgumentStatus = 2;

// The --version line: program name, project and version.
inline void printVersion(const char* program) {
    std::printf("%s (Zentravo) %s\n", program, ZENTRAVO_VERSION);
}

// One line on standard error naming what was wrong and where help is; the status to exit with.
inline int badArgument(const char* program, const char* what, const char* argument) {
    std::fprintf(stderr, "%s: %s '%s' (see '%s --help')\n", program, what, argument, program);
    return kBadArgumentStatus;
}

// For a program that takes no arguments: answers --help (printing `help`) and --version, and
// refuses anything else. -1 when the program is to go on, otherwise the status to exit with.
inline int answerStandardOptions(int argc, char** argv, const char* program, const char* help) {
    if (argc < 2) return -1;
    const char* first = argv[1];
    const bool wantsHelp = std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0;
    const bool wantsVersion = std::strcmp(first, "--version") == 0;
    if (!wantsHelp && !wantsVersion) return badArgument(program, "unknown argument", first);
    if (argc > 2) return badArgument(program, "unexpected argument", argv[2]);
    if (wantsHelp)
        std::fputs(help, stdout);
    else
        printVersion(program);
    return 0;
}

}  // namespace zentravo
