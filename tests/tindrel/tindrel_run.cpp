/*
 * Starts a client program as a child process on its own named machine and watches it from outside.
 * Almost everything is learned by running a command line tool through runCommand and searching its
 * text: platformctl for the machine's own view, xdotool for the host window. Since no events
 * arrive, the waiting functions poll with short sleeps and return an empty string, false or -1
 * when time runs out. The constructor's process id and the flag set by waitForExit decide whether
 * the destructor still has something to kill. The image helpers work on PNG files independently of
 * a run.
 */
#include "tindrel_run.h"

#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <testing/program_directory.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace tindreltest {

namespace fs = std::filesystem;

std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "(" << c.r << "," << c.g << "," << c.b << ")";
}

Image readPng(const std::string& file) {
    Image image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str())) return image;
    png.format = PNG_FORMAT_RGBA;
    // The size macro depends on the format, so RGBA has to be set first; it then gives the 4 bytes
    // per pixel that Image::at steps by.
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) return Image{};
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    return image;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool findRamp(const Image& image, int* cornerX, int* cornerY) {
    // The bounds keep all four corners inside the image: at 1024 x 768, x runs to 384 and y to
    // 288, and a smaller image is not searched at all. The outputs stay untouched when nothing
    // matches, so a caller can preset them to -1.
    for (int y = 0; y + 479 < image.height; ++y)
        for (int x = 0; x + 639 < image.width; ++x)
            if (image.at(x, y) == Rgb{0, 0, 255} && image.at(x + 639, y) == Rgb{0, 0, 0} &&
                image.at(x, y + 479) == Rgb{254, 0, 255} &&
                image.at(x + 639, y + 479) == Rgb{254, 0, 0}) {
                *cornerX = x;
                *cornerY = y;
                return true;
            }
    return false;
}

std::string runCommand(const std::string& command, int* status, std::chrono::seconds limit) {
    // When the limit expires, timeout ends the command and itself exits with 124, which is what
    // *status then reports.
    const std::string limited = "timeout " + std::to_string(limit.count()) + " " + command;
    FILE* pipe = popen(limited.c_str(), "r");
    std::string out;
    char buf[512];
    while (pipe && std::fgets(buf, sizeof buf, pipe)) out += buf;
    const int rc = pipe ? pclose(pipe) : -1;
    if (status) *status = rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

std::string hostWindow(const std::string& machine) {
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(200ms)) {
        std::string id = runCommand(
            "xdotool search --onlyvisible --name '^Machine " + machine + "$'", nullptr, 5s);
        // The search prints one id per line, and the first is taken if several windows match.
        if (!id.empty()) return id.substr(0, id.find('\n'));
    }
    return "";
}

bool hostWindowSize(const std::string& window, int width, int height) {
    // The closing newline keeps a height of 768 from matching 7680.
    const std::string want =
        "WIDTH=" + std::to_string(width) + "\nHEIGHT=" + std::to_string(height) + "\n";
    for (int i = 0; i < 100; ++i) {
        if (runCommand("xdotool getwindowgeometry --shell " + window).find(want) !=
            std::string::npos)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TindrelRun::TindrelRun(const std::string& machine, const fs::path& folder,
                       const std::string& display, const std::string& client,
                       const std::vector<std::string>& settings)
    : machine_(machine) {
    std::string program =
        client.empty() ? testing_support::programDirectory() + "/tindrel" : client;
    std::vector<std::string> env;
    // Inherited PLATFORM_ variables are dropped so that the run depends only on the values given
    // here.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "PLATFORM_", 9) != 0) env.emplace_back(*e);
    env.push_back("PLATFORM_MACHINE=" + machine);
    env.push_back("PLATFORM_DISPLAY=" + display);
    env.insert(env.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    // These pointers lead into the strings of env, which must not change from here until the
    // spawn.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the child changes folder; the test process keeps its own.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

TindrelRun::~TindrelRun() {
    // After waitForExit has reaped the child, its process id may belong to another process and
    // must not be signalled.
    if (pid_ <= 0 || ended_) return;
    // A program that did not end by itself is killed, with the sessions it started (its
    // server), so that nothing of the run outlives the test.
    std::vector<int> sessionPids;
    std::istringstream lines(ctl("sessions"));
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(" pid=");
        if (line.find(" running ") == std::string::npos || at == std::string::npos) continue;
        // " pid=" is five characters long, so " pid=412" yields 412. Zero and below are refused
        // because kill would take them as process groups.
        if (const int pid = std::atoi(line.c_str() + at + 5); pid > 0) sessionPids.push_back(pid);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    for (int pid : sessionPids) kill(pid, SIGKILL);
}

std::string TindrelRun::ctl(const std::string& arguments, int* status) {
    // Error messages are merged into the output, so an empty result also means that nothing was
    // complained about.
    return runCommand(testing_support::programDirectory() + "/platformctl --machine " + machine_ +
                          " " + arguments + " 2>&1",
                      status);
}

std::string TindrelRun::waitForWindow(const std::string& title) {
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(100ms)) {
        std::istringstream lines(ctl("windows"));
        for (std::string line; std::getline(lines, line);)
            if (line.find("\"" + title + "\"") != std::string::npos) return line;
    }
    return "";
}

bool TindrelRun::waitForFront(const std::string& text) {
    for (int i = 0; i < 300; ++i) {
        std::istringstream lines(ctl("sessions"));
        for (std::string line; std::getline(lines, line);)
            if (line.find('*') != std::string::npos && line.find(text) != std::string::npos)
                return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

int TindrelRun::alarms(const std::string& kind) {
    std::istringstream lines(ctl("alarms"));
    // The kind must open the line: for "note 3" the number is read from offset 5, giving 3.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(kind + " ", 0) == 0) return std::atoi(line.c_str() + kind.size() + 1);
    return -1;
}

bool TindrelRun::waitForAlarms(const std::string& kind, int count) {
    for (int i = 0; i < 300; ++i) {
        // The count must be exceeded, so pass the value alarms() gave before the action being
        // tested.
        if (alarms(kind) > count) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

int TindrelRun::waitForExit(std::chrono::seconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms)) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            // Death by a signal is reported as the shell does, so SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    return -1;
}

}  // namespace tindreltest
