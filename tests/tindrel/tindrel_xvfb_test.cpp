// Tindrel in a real SDL window on an X server (run under xvfb-run): a dump of the host window
// shows the colour ramp, keys pressed on the host keyboard reach the program, Space switches it
// to full screen and back, and Esc ends it.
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

TEST_F(TindrelOnX, HostWindowShowsTheRampSpaceSwitchesToFullScreenAndBackEscEndsIt) {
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

    // With the host window focused as a person's click would: space switches to full screen,
    // where the host window covers the host's screen and the mode shows the ramp at its corner;
    // space on the mode switches back to the window, at its old size. Twice, then Esc ends it.
    runCommand("xdotool windowfocus --sync " + window);
    for (int round = 0; round < 2; ++round) {
        runCommand("xdotool key --delay 50 space");
        ASSERT_TRUE(run.waitForFront("full-screen=640x480x32")) << round;
        EXPECT_TRUE(hostWindowSize(window, 1280, 1024)) << round;
        int modeX = -1, modeY = -1;
        ASSERT_EQ(run.ctl("screenshot " + (folder / "mode.png").string()), "");
        const Image mode = readPng((folder / "mode.png").string());
        EXPECT_EQ(mode.width, 640);
        EXPECT_TRUE(findRamp(mode, &modeX, &modeY) && modeX == 0 && modeY == 0) << round;
        runCommand("xdotool key --delay 50 space");
        ASSERT_TRUE(run.waitForFront("desktop")) << round;
        EXPECT_TRUE(hostWindowSize(window, 1024, 768)) << round;
    }
    runCommand("xdotool key --delay 50 Escape");
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_NE(readFile(folder / "kvc_debug.log").find("Finished.  Closing debug file.\n"),
              std::string::npos);
}

}  // namespace
