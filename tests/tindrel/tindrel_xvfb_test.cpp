// Tindrel in a real SDL window on an X server (run under xvfb-run): a dump of the host window
// shows the colour ramp, and keys pressed on the host keyboard reach the program (Esc ends it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tindrel_run.h"

namespace {

using namespace tindreltest;
namespace fs = std::filesystem;

// The host window of a machine (titled "Machine NAME"), once it is shown; empty if it never is.
std::string hostWindow(const std::string& machine) {
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(200ms)) {
        std::string id = runCommand(
            "xdotool search --onlyvisible --name '^Machine " + machine + "$'", nullptr, 5s);
        if (!id.empty()) return id.substr(0, id.find('\n'));
    }
    return "";
}

class TindrelOnX : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X server: Xvfb is not installed";
        folder = fs::temp_directory_path() / ("tindrel-xvfb-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(TindrelOnX, HostWindowShowsTheRampAndEscEndsIt) {
    const std::string machine = "tindrel-xvfb-" + std::to_string(getpid());
    TindrelRun run(machine, folder, "sdl");
    ASSERT_TRUE(run.started());
    ASSERT_FALSE(run.waitForWindow().empty()) << "the frame window never appeared";
    const std::string window = hostWindow(machine);
    ASSERT_FALSE(window.empty()) << "no host window titled \"Machine " << machine << "\"";

    // At the screen's own size the host window shows every pixel of the screen as it is.
    runCommand("xdotool windowsize --sync " + window + " 1024 768");
    runCommand("xdotool windowmove --sync " + window + " 0 0");
    const std::string shotFile = (folder / "host.png").string();
    Image shot;
    int cornerX = -1, cornerY = -1;
    for (int attempt = 0; attempt < 50 && cornerX < 0; ++attempt) {
        std::this_thread::sleep_for(200ms);  // the presenter redraws after the resize
        int status = -1;
        runCommand("import -silent -window " + window + " " + shotFile, &status);
        if (status != 0) continue;
        shot = readPng(shotFile);
        if (shot.width == 1024 && shot.height == 768) findRamp(shot, &cornerX, &cornerY);
    }
    ASSERT_GE(cornerX, 0) << "the ramp's four corners are not in the host window (" << shot.width
                          << " x " << shot.height << ")";
    // The ramp sits in the frame window's client area, which PM placed on the screen.
    ASSERT_EQ(run.ctl("screenshot " + (folder / "screen.png").string()), "");
    int screenX = -1, screenY = -1;
    ASSERT_TRUE(findRamp(readPng((folder / "screen.png").string()), &screenX, &screenY));
    EXPECT_EQ(cornerX, screenX);
    EXPECT_EQ(cornerY, screenY);

    // With the host window focused as a person's click would: space asks for full screen,
    // which this machine does not offer (nothing may break or hang), then Esc ends the sample.
    runCommand("xdotool windowfocus --sync " + window);
    runCommand("xdotool key --delay 50 space");
    std::this_thread::sleep_for(300ms);
    runCommand("xdotool key --delay 50 Escape");
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_NE(readFile(folder / "kvc_debug.log").find("Finished.  Closing debug file.\n"),
              std::string::npos);
}

}  // namespace
