// Starts the peer program as a second process on a machine and talks to it over pipes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class PeerProcess {
  public:
    // Starts the program (platform_peer unless named; beside this test program) with the
    // arguments, on the given machine.
    PeerProcess(const std::vector<std::string>& args, const std::string& machine,
                const std::string& programName = "platform_peer");
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The next line the peer printed, without its newline; empty after the limit or at its end.
    std::string readLine(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Sends bytes to the peer's stdin; closeInput() sends end of file.
    void write(const std::string& bytes);
    void closeInput();
    // Waits for the peer to end: its exit status, or -1 if it did not end within the limit.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
    void kill9();
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    std::string buffered_;
    bool reaped_ = false;
};
