// Running the sample client on a machine of its own and reading what it shows: the helpers of
// the end-to-end tests, headless and under an X server.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tindreltest {

using namespace std::chrono_literals;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& o, const Rgb& c);

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Rgb at(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

// A PNG file as RGBA; an empty image when it cannot be read.
Image readPng(const std::string& file);

std::string readFile(const std::filesystem::path& file);

// The top-left corner of the 640 x 480 colour ramp in the image (its four corners blue,
// black, magenta and red), or false when the ramp is not there.
bool findRamp(const Image& image, int* x, int* y);

// A shell command's standard output, the command given `limit` at most; its exit status in
// *status (-1 when it did not exit normally).
std::string runCommand(const std::string& command, int* status = nullptr,
                       std::chrono::seconds limit = 30s);

// The host window of a machine (titled "Machine NAME") on the X server, once it is shown (30 s at
// most); empty if it never is.
std::string hostWindow(const std::string& machine);

// Waits (10 s at most) until the host window has the size: X tells no event a test can wait on.
bool hostWindowSize(const std::string& window, int width, int height);

// One run of tindrel (or another client program) on its own machine, in its own folder, shown
// as PLATFORM_DISPLAY says, with further machine settings ("PLATFORM_SCREEN=640x480:LUT8"). A
// run that has not ended by itself when it goes is killed, with the sessions it started.
class TindrelRun {
  public:
    TindrelRun(const std::string& machine, const std::filesystem::path& folder,
               const std::string& display = "none", const std::string& program = "",
               const std::vector<std::string>& settings = {});
    ~TindrelRun();
    TindrelRun(const TindrelRun&) = delete;
    TindrelRun& operator=(const TindrelRun&) = delete;

    bool started() const { return pid_ > 0; }

    // platformctl on this run's machine: its output, and its exit status in *status.
    std::string ctl(const std::string& arguments, int* status = nullptr);

    // Waits until the window titled `title` is listed; its line from `platformctl windows`.
    std::string waitForWindow(const std::string& title = "Zentravo Library Test");

    // Waits (30 s at most) until the session in front (its `platformctl sessions` line marked
    // *) mentions the text: "desktop", or a full-screen session's "full-screen=WxHxD".
    bool waitForFront(const std::string& text);

    // How many alarms of the kind ("warning", "note", "error") the machine has sounded; -1
    // when platformctl cannot tell.
    int alarms(const std::string& kind);
    // Waits (30 s at most) until more than `count` alarms of the kind have sounded.
    bool waitForAlarms(const std::string& kind, int count);

    // The exit status once the program ended by itself, -1 if it did not within the limit.
    int waitForExit(std::chrono::seconds limit = 30s);

  private:
    std::string machine_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

}  // namespace tindreltest
