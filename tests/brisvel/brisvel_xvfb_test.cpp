// Brisvel, the sample game in C, in a real SDL window on an X server (run under xvfb-run): a
// dump of the host window shows its frame once it has faded in, F pressed on the host keyboard
// switches it to full screen (the host window covers the host's screen, the mode shows the
// frame) and back, and Alt+F4 ends it with status 0.
#include <gtest/gtest.h>
#include <testing/program_directory.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "brisvel_picture.h"

namespace {

using namespace brisveltest;
using tindreltest::hostWindow;
using tindreltest::hostWindowSize;
using tindreltest::readFile;
using tindreltest::readPng;
using tindreltest::runCommand;
using tindreltest::TindrelRun;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits (10 s at most) until a dump of the host window shows the frame at full colour; its
// corner in the dump in *x, *y.
bool hostShowsFrame(const std::string& window, const fs::path& file, int* x, int* y) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        int status = -1;
        runCommand("import -silent -window " + window + " " + file.string(), &status);
        if (status == 0 && findFrame(readPng(file.string()), x, y)) return true;
        std::this_thread::sleep_for(200ms);  // the presenter redraws on its own schedule
    }
    return false;
}

class BrisvelOnX : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X server: Xvfb is not installed";
        folder = fs::temp_directory_path() / ("brisvel-xvfb-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(BrisvelOnX, HostWindowShowsTheFrameFSwitchesToFullScreenAndBackAltF4EndsIt) {
    const std::string machine = "brisvel-xvfb-" + std::to_string(getpid());
    TindrelRun run(machine, folder, "sdl", testing_support::programDirectory() + "/brisvel");
    ASSERT_TRUE(run.started());
    ASSERT_FALSE(run.waitForWindow("Brisvel").empty()) << "the frame window never appeared";
    const std::string window = hostWindow(machine);
    ASSERT_FALSE(window.empty()) << "no host window titled \"Machine " << machine << "\"";

    // At the screen's own size the host window shows every pixel of the screen as it is, the
    // frame where PM placed the window's client area.
    runCommand("xdotool windowsize --sync " + window + " 1024 768");
    runCommand("xdotool windowmove --sync " + window + " 0 0");
    int hostX = -1, hostY = -1;
    ASSERT_TRUE(hostShowsFrame(window, folder / "host.png", &hostX, &hostY))
        << "the frame is not in the host window";
    ASSERT_EQ(run.ctl("screenshot " + (folder / "screen.png").string()), "");
    int screenX = -1, screenY = -1;
    ASSERT_TRUE(findFrame(readPng((folder / "screen.png").string()), &screenX, &screenY));
    EXPECT_EQ(hostX, screenX);
    EXPECT_EQ(hostY, screenY);

    // With the host window focused as a person's click would: F switches to full screen, where
    // the host window covers the host's screen and the mode shows the frame; F on the mode
    // switches back to the window, at its old size.
    runCommand("xdotool windowfocus --sync " + window);
    for (int round = 0; round < 2; ++round) {
        runCommand("xdotool key --delay 50 f");
        ASSERT_TRUE(run.waitForFront("full-screen=320x200x8")) << round;
        EXPECT_TRUE(hostWindowSize(window, 1280, 1024)) << round;
        int modeX = -1, modeY = -1;
        bool shown = false;
        for (int frame = 0; frame < 300 && !shown; ++frame) {
            ASSERT_EQ(run.ctl("screenshot " + (folder / "mode.png").string()), "");
            shown = findFrame(readPng((folder / "mode.png").string()), &modeX, &modeY);
            if (!shown) {
                ASSERT_EQ(run.ctl("frames 1"), "");
            }
        }
        EXPECT_TRUE(shown && modeX == 0 && modeY == 0) << round;
        runCommand("xdotool key --delay 50 f");
        ASSERT_TRUE(run.waitForFront("desktop")) << round;
        EXPECT_TRUE(hostWindowSize(window, 1024, 768)) << round;
        EXPECT_TRUE(hostShowsFrame(window, folder / "host.png", &hostX, &hostY)) << round;
    }

    // Alt+F4 on the host keyboard closes the window; the game ends with status 0.
    runCommand("xdotool key --delay 50 alt+F4");
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_NE(readFile(folder / "kvc_debug.log").find("Finished.  Closing debug file.\n"),
              std::string::npos);
}

}  // namespace
