// Starting and ending the programs the latency benchmark measures: each in a folder of the
// benchmark's, with its standard output on a pipe that the ready line is read from.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace latency {

class Program {
  public:
    // Starts argv[0] with the environment changed by `set` (NAME, VALUE; an empty value unsets
    // NAME), in folder `cwd`. running() tells whether it started.
    Program(const std::vector<std::string>& argv,
            const std::vector<std::pair<std::string, std::string>>& set, const std::string& cwd);
    // Ends it if it still runs (stop with a short limit, then SIGKILL).
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The next line of its output (without the line end), or false after timeoutMs or its end.
    bool readLine(std::string* line, int timeoutMs);
    // Asks it to end (SIGTERM) and waits up to timeoutMs; then kills it. True when it ended by
    // itself with status 0.
    bool stop(int timeoutMs);

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

}  // namespace latency
