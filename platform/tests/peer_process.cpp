/*
 * Runs a program as a child process whose stdin and stdout are pipes held by this object. The
 * constructor wires the pipes, sets the machine in the child's environment and spawns it. Output
 * then collects in buffered_ until readLine() can cut a line from it, while write() and
 * closeInput() feed the other pipe. wait() collects the exit status and sets reaped_, which
 * kill9() and the destructor check so that a pid already collected is not signalled.
 */
#include "peer_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <testing/program_directory.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

PeerProcess::PeerProcess(const std::vector<std::string>& args, const std::string& machine,
                         const std::string& programName) {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // A write end of its own stdin left open in the child would keep end of file from arriving
    // after closeInput().
    posix_spawn_file_actions_addclose(&actions, in[1]);

    std::string program = testing_support::programDirectory() + "/" + programName;
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into argStore, which must therefore be complete by now and stay
    // unchanged until the spawn; envp depends on envStore likewise.
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "PLATFORM_MACHINE=", 17) != 0) envStore.emplace_back(*e);
    envStore.push_back("PLATFORM_MACHINE=" + machine);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held out[1] as well, reading out_ would not reach end of file when the
    // child ends.
    close(out[1]);
    close(in[0]);
    out_ = out[0];
    in_ = in[1];
    if (rc != 0) throw std::runtime_error("cannot start " + program);
}

PeerProcess::~PeerProcess() {
    if (!reaped_) {
        kill9();
        wait();
    }
    if (out_ >= 0) close(out_);
    if (in_ >= 0) close(in_);
}

std::string PeerProcess::readLine(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // One read can bring several lines or part of one: "ab\ncd" returns "ab" and keeps "cd"
        // for later calls.
        auto nl = buffered_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "";
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
        char buf[512];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return "";
        buffered_.append(buf, static_cast<size_t>(n));
    }
}

void PeerProcess::write(const std::string& bytes) {
    if (in_ >= 0) (void)!::write(in_, bytes.data(), bytes.size());
}

void PeerProcess::closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

int PeerProcess::wait(std::chrono::milliseconds limit) {
    if (reaped_) return -1;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // Death by a signal is reported as the shell does it: SIGKILL, number 9, gives 137.
            return 128 + WTERMSIG(status);
        }
        if (r < 0 || std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void PeerProcess::kill9() {
    // Once reaped, the pid may belong to another process.
    if (!reaped_) ::kill(pid_, SIGKILL);
}
