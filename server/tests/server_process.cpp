// Starting and ending the server, reading its log.
#include "server_process.h"

#include <platform/dos.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <testing/own_machine.h>
#include <testing/program_directory.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

// Runs the server in two ways: as a full-screen session whose end is watched through a pidfd, and
// as a plain child that is reaped here with waitpid. The log helpers read the file afresh on each
// check, so a waiting test sees lines added meanwhile.
extern char** environ;

namespace server_test {

void enterMachine(const char* name, const char* modes) {
    testing_support::MachineOptions options;
    // Passing null on to set would remove the variable; skipping the call keeps whatever value the
    // environment has.
    if (modes) options.set("PLATFORM_FS_MODES", modes);
    testing_support::useOwnMachine(name, options.ownFolder());
}

ServerSession::ServerSession() {
    STARTDATA start{};
    start.Length = 32;
    start.Related = SSF_RELATED_CHILD;
    start.FgBg = SSF_FGBG_FORE;
    start.PgmName = "kavrith.exe";
    start.InheritOpt = SSF_INHERTOPT_PARENT;
    start.SessionType = SSF_TYPE_FULLSCREEN;
    // A zero session_ marks a failed start; started() and the destructor go by it.
    if (DosStartSession(&start, &session_, &pid_) != NO_ERROR) session_ = 0;
}

ServerSession::~ServerSession() {
    if (!session_) return;
    // A zero limit only asks whether the process has ended; after the kill, the default limit
    // gives it time to go.
    if (!waitForEnd(0ms)) {
        ::kill(static_cast<pid_t>(pid_), SIGKILL);
        waitForEnd();
    }
}

bool ServerSession::waitForEnd(std::chrono::milliseconds limit) {
    // The platform reaps its sessions' processes, so the end is watched through a pidfd; a
    // process already reaped has no pid left to open.
    int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid_), 0));
    if (fd < 0) return true;
    pollfd p{fd, POLLIN, 0};
    // The pidfd turns readable when the process ends; a timeout (0) or an error (-1) counts as
    // still running.
    bool ended = poll(&p, 1, static_cast<int>(limit.count())) == 1;
    close(fd);
    return ended;
}

std::vector<std::string> serverLog(const std::string& folder) {
    // A log that cannot be opened gives no lines, the same as an empty one.
    std::ifstream in(folder + "/kavrith.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool logHas(const std::string& text) {
    for (const auto& line : serverLog())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

bool waitForLog(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The log is read before the clock, so text already there is found even with a zero limit.
    while (!logHas(text)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

int runServerIn(const std::string& folder, std::chrono::milliseconds limit) {
    std::string program = testing_support::programDirectory() + "/kavrith";
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // Death by a signal is reported as 128 plus its number, so SIGABRT (6) gives 134.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            // The killed child must still be reaped, or it would stay a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
}

}  // namespace server_test
