// Programs under measurement: fork and exec with a changed environment, a pipe for the output.
#include "program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace latency {
namespace {

long long nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Whole milliseconds, the nanosecond part cut: 2 s and 999,999 ns give 2000. The LL factor
    // makes the product 64-bit.
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

}  // namespace

Program::Program(const std::vector<std::string>& argv,
                 const std::vector<std::pair<std::string, std::string>>& set,
                 const std::string& cwd) {
    int fds[2];
    // After this return pid_ and out_ are still -1, so running() is false. O_CLOEXEC keeps both
    // pipe ends out of the exec'd program; the copy dup2 makes does not carry the flag.
    if (argv.empty() || pipe2(fds, O_CLOEXEC) != 0) return;
    // Everything the child needs is made before the fork: it only calls what is safe there.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // A benchmark that dies (a closed pipe, Ctrl+C) takes its programs with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would come; a changed parent pid
        // shows that case.
        if (getppid() != parent) _exit(127);
        dup2(fds[1], STDOUT_FILENO);
        if (chdir(cwd.c_str()) != 0) _exit(127);
        for (const auto& [name, value] : set) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    // With this copy of the write end open, read would never report the end of the child's output.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return;
    }
    pid_ = child;
    out_ = fds[0];
}

Program::~Program() {
    if (pid_ > 0) stop(5000);
    if (out_ >= 0) close(out_);
}

// Buffered lines come first, so one read earlier is returned even with a timeout of 0 or after the
// pipe has closed. A last piece without '\n' stays in pending_.
bool Program::readLine(std::string* line, int timeoutMs) {
    const long long deadline = nowMs() + timeoutMs;
    for (;;) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            *line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        const long long left = deadline - nowMs();
        if (out_ < 0 || left <= 0) return false;
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[512];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) {
            close(out_);
            out_ = -1;
            return false;
        }
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

bool Program::stop(int timeoutMs) {
    if (pid_ <= 0) return false;
    kill(pid_, SIGTERM);
    const long long deadline = nowMs() + timeoutMs;
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && nowMs() < deadline) {
        timespec nap{0, 10 * 1000 * 1000};
        nanosleep(&nap, nullptr);
    }
    if (done == 0) {
        kill(pid_, SIGKILL);
        // Blocks until the killed child is reaped. done stays 0, so the result is false.
        waitpid(pid_, &status, 0);
    }
    // A later stop, or the destructor, then can't signal a pid the system may have reused.
    pid_ = -1;
    return done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace latency
