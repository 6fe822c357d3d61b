// platformctl against a live machine: listing, selecting, and clear errors.
#include <gtest/gtest.h>
#include <platform/dos.h>
#include <sys/wait.h>
#include <testing/own_machine.h>
#include <testing/program_directory.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "peer_process.h"

namespace {

// Initialized before main() runs the tests, so both test bodies build their command lines from the
// same machine name.
const std::string kMachine = testing_support::useOwnMachine("platformctl-test");

// A status of -1 means that the command could not be started or did not exit normally; otherwise
// it is the exit code.
struct Result {
    int status;
    std::string output;
};

// Runs platformctl with the arguments; stdout and stderr together.
Result platformctl(const std::string& arguments) {
    // The shell splits this text at spaces, so "select 7" arrives as two arguments. popen()
    // captures only stdout, hence the redirection of stderr.
    std::string command =
        testing_support::programDirectory() + "/platformctl " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    Result r{-1, ""};
    if (!pipe) return r;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe)) r.output += buf;
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Platformctl, ListsMachinesAndSessions) {
    HEV sem = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &sem, 0, FALSE), NO_ERROR);  // attaches this process
    Result machines = platformctl("machines");
    EXPECT_EQ(machines.status, 0);
    // The listing must pair the machine with this test's own pid, since this is the process that
    // attached to it.
    EXPECT_NE(machines.output.find(kMachine + " " + std::to_string(getpid())), std::string::npos)
        << machines.output;

    Result sessions = platformctl("--machine " + kMachine + " sessions");
    EXPECT_EQ(sessions.status, 0);
    // Compares the whole output, so a second session or a changed format fails here.
    EXPECT_EQ(sessions.output, "0* running pid=0 desktop\n");
    EXPECT_EQ(platformctl("--machine " + kMachine + " select 0").status, 0);
    DosCloseEventSem(sem);
}

TEST(Platformctl, ClearErrors) {
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    // Status 1 is a well-formed request that the machine refuses, status 2 a malformed command
    // line: "select 7" parses and then fails, "select seven" does not parse. Each message need
    // only occur somewhere in the output.
    const Case cases[] = {
        {"--machine no-such-machine-here sessions", 1, "no machine named 'no-such-machine-here'"},
        {"--machine " + kMachine + " select 7", 1, "select 7: error"},
        {"--machine " + kMachine + " select seven", 2, "'seven' is not a session id"},
        {"--machine " + kMachine + " select", 2, "select takes 1 argument"},
        {"frobnicate", 2, "unknown command 'frobnicate'"},
        {"", 2, "usage: platformctl"},
    };
    HEV sem = 0;
    // ASSERT leaves the test at once, so no command runs without the semaphore.
    ASSERT_EQ(DosCreateEventSem(nullptr, &sem, 0, FALSE), NO_ERROR);
    for (const auto& c : cases) {
        Result r = platformctl(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << ": " << r.output;
    }
    Result help = platformctl("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"machines", "sessions", "select"})
        EXPECT_NE(help.output.find(command), std::string::npos) << command;
    DosCloseEventSem(sem);
}

}  // namespace
