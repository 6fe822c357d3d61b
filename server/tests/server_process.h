// The real kavrith on the test's machine: started as the library starts it (a full-screen
// session of "kavrith.exe", working in the test's folder), its log, and its end.
#pragma once

#include <platform/os2def.h>

#include <chrono>
#include <string>
#include <vector>

namespace server_test {

using namespace std::chrono_literals;

// Joins a machine of this test program's own, headless, with the modes given, and moves into an
// empty folder where the servers write their logs.
void enterMachine(const char* name, const char* modes);

class ServerSession {
  public:
    ServerSession();
    // Ends the server if it still runs.
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    bool started() const { return session_ != 0; }
    ULONG session() const { return session_; }
    PID pid() const { return pid_; }
    // Waits for the process to end within the limit.
    bool waitForEnd(std::chrono::milliseconds limit = 20s);

  private:
    ULONG session_ = 0;
    PID pid_ = 0;
};

// The lines of "kavrith.log" in the folder (default: the working folder).
std::vector<std::string> serverLog(const std::string& folder = ".");
// Waits until the log holds a line starting with the text; true when it came.
bool waitForLog(const std::string& text, std::chrono::milliseconds limit = 20s);
bool logHas(const std::string& text);
// Runs kavrith as a plain process in folder and returns its exit status (-1 if it hangs).
int runServerIn(const std::string& folder, std::chrono::milliseconds limit = 20s);

}  // namespace server_test
