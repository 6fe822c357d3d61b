// Starts mgl_session_peer as a full-screen session of the test's machine and talks to it over
// two pipes whose descriptors it passes on its command line.
#pragma once

#include <platform/os2def.h>
#include <sys/types.h>

#include <chrono>
#include <string>

class SessionPeer {
  public:
    // Starts the peer for the mode, in front.
    SessionPeer(int width, int height, int depth);
    ~SessionPeer();
    SessionPeer(const SessionPeer&) = delete;
    SessionPeer& operator=(const SessionPeer&) = delete;

    bool started() const { return session_ != 0; }
    ULONG session() const { return session_; }
    // The next line the peer wrote; empty after the limit or at its end.
    std::string readLine(std::chrono::milliseconds limit = std::chrono::seconds(20));
    void send(const std::string& line);
    // Asks the peer to end and waits for it: 0 when it gave MGL back and ended, else -1.
    int finish();

  private:
    ULONG session_ = 0;
    pid_t pid_ = -1;
    int out_ = -1, in_ = -1;
    std::string buffered_;
};
