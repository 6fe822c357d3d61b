// The programs' command lines as a user meets them: --help and --version on standard
// output with status 0, a bad argument named in one line on standard error with status 2.
#include <gtest/gtest.h>
#include <testing/program_directory.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tindrel_run.h"

namespace {

using namespace tindreltest;

std::string program(const std::string& name) {
    return testing_support::programDirectory() + "/" + name;
}

struct Answer {
    std::string out;
    std::string err;
    // Starts at a value that equals neither status the tests expect, 0 or 2.
    int status = -1;
};

// Runs a program with arguments on no machine of its own choosing; nothing may wait for input.
Answer run(const std::string& name, const std::string& arguments) {
    // The process id keeps test programs running at the same time apart; runs within one process
    // reuse the name, since each removes the file before the next starts.
    const std::string errFile =
        (std::filesystem::temp_directory_path() / ("command-line-" + std::to_string(getpid())))
            .string();
    Answer a;
    // The shell splits the unquoted arguments, so "--version extra" arrives as two. Standard error
    // goes to the file, which keeps it out of the returned output, and /dev/null gives a program
    // that reads input an immediate end of file.
    a.out = runCommand("env PLATFORM_DISPLAY=none " + program(name) + " " + arguments + " 2>" +
                           errFile + " </dev/null",
                       &a.status);
    a.err = readFile(errFile);
    std::filesystem::remove(errFile);
    return a;
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
    for (const char* name : {"kavrith", "tindrel", "brisvel", "platformctl"}) {
        const Answer version = run(name, "--version");
        EXPECT_EQ(version.status, 0) << name;
        EXPECT_EQ(version.out, std::string(name) + " (Zentravo) " ZENTRAVO_VERSION "\n");
        EXPECT_EQ(version.err, "") << name;

        const Answer help = run(name, "--help");
        EXPECT_EQ(help.status, 0) << name;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + name + " ", 0), 0u) << help.out;
        EXPECT_EQ(help.err, "") << name;
    }
}

TEST(CommandLine, ABadArgumentIsOneLineAndStatusTwo) {
    struct Case {
        const char* program;
        const char* arguments;
        const char* line;
    };
    // Each line is the required beginning of the message; more text may follow it before the
    // newline. A valid option with something after it must name the extra word, not the option.
    const Case cases[] = {
        {"kavrith", "--frobnicate", "kavrith: unknown argument '--frobnicate'"},
        {"kavrith", "--version extra", "kavrith: unexpected argument 'extra'"},
        {"tindrel", "640", "tindrel: unknown argument '640'"},
        {"tindrel", "--help now", "tindrel: unexpected argument 'now'"},
        {"brisvel", "320", "brisvel: unknown argument '320'"},
        {"brisvel", "--version again", "brisvel: unexpected argument 'again'"},
        {"platformctl", "frobnicate", "platformctl: unknown command 'frobnicate'"},
        {"platformctl", "--frobnicate", "platformctl: unknown option '--frobnicate'"},
        {"platformctl", "--machine", "platformctl: missing NAME after '--machine'"},
        {"platformctl", "select", "platformctl: select takes 1 argument(s): ID"},
    };
    for (const Case& c : cases) {
        const Answer a = run(c.program, c.arguments);
        EXPECT_EQ(a.status, 2) << c.program << " " << c.arguments;
        // Holds for "--help now" too: the surplus word is refused before any help is printed.
        EXPECT_EQ(a.out, "") << c.program << " " << c.arguments;
        EXPECT_EQ(a.err.rfind(c.line, 0), 0u) << c.program << " " << c.arguments << ": " << a.err;
        // The first newline must be the last character: after 36 characters of text it is at 36
        // and the size is 37. Empty text gives npos on both sides, so the prefix check above is
        // what demands a message.
        EXPECT_EQ(a.err.find('\n'), a.err.size() - 1) << "more than one line: " << a.err;
    }
}

}  // namespace
