// Tindrel on a headless machine of its own, driven through platformctl: the ramp on the screen,
// painting with a button held, a key definition kept in TINDREL.INI across runs, Esc, and
// Alt+F4 on its window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "stored_definitions.h"
#include "tindrel_run.h"

namespace {

using namespace tindreltest;
namespace fs = std::filesystem;

// Key A (MGL code 30) is defined as pressing and releasing "1" (MGL code 2): the sample opens
// the key-definition dialog for "1", so playing the definition shows in the debug log.
const std::vector<uint8_t> kDefinitionOfA = {30, 2, 0, 2, 1, 2};

// The log of a session that ended as the sample ends it: the window closed (the sample's
// windowClose saves its key definitions) and the display thread tore everything down.
void expectNormalEnd(const std::string& log) {
    // The sample sets the rate to 0 on its own thread once the window has closed, while the
    // display thread tears down: that one line may land among the teardown's last lines.
    std::string teardown = log;
    const std::string clientLine = "Frame rate set to 0 fps.\n";
    const size_t closing = teardown.find("Terminating anchor block.\n");
    ASSERT_NE(closing, std::string::npos) << log;
    if (size_t at = teardown.find(clientLine, closing); at != std::string::npos)
        teardown.erase(at, clientLine.size());
    const std::string ending = "Closing timing semaphores.\nFinished.  Closing debug file.\n";
    ASSERT_GE(teardown.size(), ending.size());
    EXPECT_EQ(teardown.substr(teardown.size() - ending.size()), ending) << log;
    EXPECT_NE(log.find("Saving keyboard customizations to INI.\n"), std::string::npos) << log;
}

// The server that the session started ended with it.
void expectServerEnded(const fs::path& folder) {
    const std::string serverLog = readFile(folder / "kavrith.log");
    const std::string last = "Last client has exitted.  Shutting down server.\n";
    ASSERT_GE(serverLog.size(), last.size());
    EXPECT_EQ(serverLog.substr(serverLog.size() - last.size()), last) << serverLog;
    EXPECT_NE(readFile(folder / "kvc_debug.log").find("Kavrith shutdown succeeded.\n"),
              std::string::npos);
}

class Tindrel : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("tindrel-e2e-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string machine(const char* run) {
        return "tindrel-e2e-" + std::to_string(getpid()) + "-" + run;
    }
    fs::path folder;
};

TEST_F(Tindrel, ShowsTheRampPaintsAndKeepsItsKeyDefinitions) {
    ASSERT_TRUE(writeDefinitions(folder / "TINDREL.INI", kDefinitionOfA));
    {
        TindrelRun run(machine("first"), folder);
        ASSERT_TRUE(run.started());
        ASSERT_FALSE(run.waitForWindow().empty()) << "the window never appeared";
        ASSERT_EQ(run.ctl("frames 5"), "");  // a few frames

        // The ramp's corners, through the library's own RGB4 -> BGR4 blitter.
        ASSERT_EQ(run.ctl("screenshot " + (folder / "ramp.png").string()), "");
        Image shot = readPng((folder / "ramp.png").string());
        ASSERT_GT(shot.width, 0);
        int cornerX = -1, cornerY = -1;
        findRamp(shot, &cornerX, &cornerY);
        ASSERT_GE(cornerX, 0) << "the ramp's four corners were not found on the screen";

        // With the grab on and absolute positions, the frame position is the screen position:
        // desktop (x, 767 - y) is frame (x, y). Hold button 1 along row 67.
        // The program reports the pointer once per frame: each position is held for several
        // frames so that it is reported while the button is down.
        run.ctl("pointer 100 700");
        ASSERT_EQ(run.ctl("frames 3"), "");
        run.ctl("button 1 down");
        for (int x = 110; x <= 150; x += 10) {
            ASSERT_EQ(run.ctl("frames 3"), "");
            run.ctl("pointer " + std::to_string(x) + " 700");
        }
        ASSERT_EQ(run.ctl("frames 3"), "");
        run.ctl("button 1 up");
        ASSERT_EQ(run.ctl("frames 3"), "");
        run.ctl("pointer 300 500");  // the dot moves on; the trail stays
        ASSERT_EQ(run.ctl("frames 5"), "");
        ASSERT_EQ(run.ctl("screenshot " + (folder / "painted.png").string()), "");
        Image painted = readPng((folder / "painted.png").string());
        const Rgb white{255, 255, 255};
        for (int x = 100; x <= 140; x += 10)
            EXPECT_EQ(painted.at(cornerX + x, cornerY + 67), white) << "trail at " << x;
        // Where the button was let go the dot was still the pointer's: it leaves no mark.
        EXPECT_EQ(painted.at(cornerX + 150, cornerY + 67), shot.at(cornerX + 150, cornerY + 67));
        EXPECT_NE(painted.at(cornerX + 105, cornerY + 67), white) << "only visited points";
        EXPECT_EQ(painted.at(cornerX + 300, cornerY + 267), white) << "the pointer's dot";
        EXPECT_EQ(painted.at(cornerX + 20, cornerY + 400), shot.at(cornerX + 20, cornerY + 400));

        run.ctl("key 1");  // Esc
        EXPECT_EQ(run.waitForExit(), 0);
    }
    std::string log = readFile(folder / "kvc_debug.log");
    expectNormalEnd(log);
    EXPECT_NE(log.find("Keyboard customizations saved to INI successfully.\n"), std::string::npos);
    EXPECT_EQ(storedDefinitions(folder / "TINDREL.INI"), kDefinitionOfA);

    // A second run loads the same definition: pressing A plays "1", which opens the dialog.
    {
        TindrelRun run(machine("second"), folder);
        ASSERT_TRUE(run.started());
        ASSERT_FALSE(run.waitForWindow().empty());
        run.ctl("key 30");
        ASSERT_EQ(run.ctl("frames 5"), "");
        run.ctl("key 1");
        EXPECT_EQ(run.waitForExit(), 0);
    }
    log = readFile(folder / "kvc_debug.log");
    EXPECT_NE(log.find("Loading keyboard customizations from INI.\n"), std::string::npos);
    EXPECT_NE(log.find("Failed to load dialog resource from DLL.\n"), std::string::npos)
        << "the definition of A did not play:\n"
        << log;
    EXPECT_EQ(storedDefinitions(folder / "TINDREL.INI"), kDefinitionOfA);
}

// The sample as a person sees it on a desktop of the given screen, once it has shown a few
// frames.
Image shotOn(const std::string& machine, const fs::path& folder, const std::string& screen) {
    TindrelRun run(machine, folder, "none", "", {"PLATFORM_SCREEN=" + screen});
    if (!run.started() || run.waitForWindow().empty() || !run.ctl("frames 5").empty()) return {};
    const fs::path file = folder / (machine + ".png");
    if (!run.ctl("screenshot " + file.string()).empty()) return {};
    run.ctl("key 1");  // Esc
    if (run.waitForExit() != 0) return {};
    return readPng(file.string());
}

int distance(const Rgb& a, const Rgb& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// On an 8-bit desktop the sample looks as it does on a true-colour one of the same size: the
// desktop's colour, the title bar and the ramp's corners (as far as the screen shows them) come
// within a small distance of the same pixels there. At 640 x 480 the window covers the whole
// desktop and the ramp's bottom rows; at 800 x 600 all of it shows.
TEST_F(Tindrel, LooksOnAnEightBitDesktopAsOnATrueColourOne) {
    for (const std::string size : {"640x480", "800x600"}) {
        SCOPED_TRACE(size);
        const Image colour = shotOn(machine(("bgr4-" + size).c_str()), folder, size + ":BGR4");
        const Image indexed = shotOn(machine(("lut8-" + size).c_str()), folder, size + ":LUT8");
        ASSERT_GT(colour.width, 0);
        ASSERT_EQ(indexed.width, colour.width);
        ASSERT_EQ(indexed.height, colour.height);
        // The ramp's top-left pixel is the first of its colour; the window is centred.
        int x0 = -1, y0 = -1;
        for (int y = 0; y < colour.height && x0 < 0; ++y)
            for (int x = 0; x < colour.width && x0 < 0; ++x)
                if (colour.at(x, y) == Rgb{0, 0, 255}) {
                    x0 = x;
                    y0 = y;
                }
        ASSERT_GE(x0, 0) << "no ramp on the true-colour desktop";
        const int x1 = std::min(x0 + 639, colour.width - 1);
        const int y1 = std::min(y0 + 479, colour.height - 1);
        struct Point {
            const char* what;
            int x, y;
        };
        std::vector<Point> points = {
            {"ramp top left", x0, y0},      {"ramp top right", x1, y0},
            {"ramp bottom left", x0, y1},   {"ramp bottom right", x1, y1},
            {"title bar", x0 + 40, y0 - 3}, {"title bar right", x0 + 560, y0 - 3},
        };
        const Rgb desktop{0x3A, 0x6E, 0xA5};
        if (size == "800x600") {
            int cornerX = -1, cornerY = -1;
            ASSERT_TRUE(findRamp(colour, &cornerX, &cornerY)) << "the whole ramp shows";
            ASSERT_EQ(colour.at(2, 2), desktop) << "the desktop shows";
            points.push_back({"desktop", 2, 2});
        }
        for (const Point& p : points)
            EXPECT_LE(distance(indexed.at(p.x, p.y), colour.at(p.x, p.y)), 8)
                << p.what << " at " << p.x << "," << p.y << ": " << indexed.at(p.x, p.y) << " for "
                << colour.at(p.x, p.y);
    }
}

// Waits until `platformctl sessions` lists a full-screen session holding the mode (or none).
bool waitForFullScreen(TindrelRun& run, const std::string& state) {
    for (int i = 0; i < 300; ++i) {
        if (run.ctl("sessions").find("full-screen=" + state) != std::string::npos) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// Whether the front screen shows the ramp; its corner in *x, *y.
bool rampShown(TindrelRun& run, const fs::path& file, Image* shot, int* x, int* y) {
    for (int i = 0; i < 100; ++i) {
        if (run.ctl("screenshot " + file.string()).empty()) {
            *shot = readPng(file.string());
            if (shot->width > 0 && findRamp(*shot, x, y)) return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST_F(Tindrel, SwitchesToFullScreenAndBackAndPaintsThere) {
    TindrelRun run(machine("fs"), folder);
    ASSERT_TRUE(run.started());
    ASSERT_FALSE(run.waitForWindow().empty()) << "the window never appeared";
    Image shot;
    int x = -1, y = -1;
    ASSERT_TRUE(rampShown(run, folder / "window.png", &shot, &x, &y));

    // Any other key (Space) switches; the full-screen mode shows the ramp at its corner.
    for (int round = 0; round < 2; ++round) {
        run.ctl("key 57");
        ASSERT_TRUE(waitForFullScreen(run, "640x480x32")) << round;
        ASSERT_TRUE(rampShown(run, folder / "fs.png", &shot, &x, &y)) << round;
        EXPECT_EQ(shot.width, 640);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        run.ctl("key 57");
        ASSERT_TRUE(rampShown(run, folder / "back.png", &shot, &x, &y)) << round;
        EXPECT_GT(shot.width, 640) << "the desktop is in front again";
    }

    // Painting on the mode: positions count from its lower left, so (x, 479 - y) is frame (x, y).
    run.ctl("key 57");
    ASSERT_TRUE(waitForFullScreen(run, "640x480x32"));
    run.ctl("pointer 100 400");
    ASSERT_EQ(run.ctl("frames 3"), "");
    run.ctl("button 1 down");
    for (int px = 110; px <= 150; px += 10) {
        ASSERT_EQ(run.ctl("frames 3"), "");
        run.ctl("pointer " + std::to_string(px) + " 400");
    }
    ASSERT_EQ(run.ctl("frames 3"), "");
    run.ctl("button 1 up");
    ASSERT_EQ(run.ctl("frames 3"), "");
    run.ctl("pointer 300 200");
    ASSERT_EQ(run.ctl("frames 5"), "");
    ASSERT_EQ(run.ctl("screenshot " + (folder / "painted.png").string()), "");
    const Image painted = readPng((folder / "painted.png").string());
    const Rgb white{255, 255, 255};
    for (int px = 100; px <= 140; px += 10) EXPECT_EQ(painted.at(px, 79), white) << px;

    // Esc on the mode ends the program; the server ends with it.
    run.ctl("key 1");
    EXPECT_EQ(run.waitForExit(60s), 0);
    expectServerEnded(folder);
}

TEST_F(Tindrel, AltF4ClosesTheWindowAndEndsTheSession) {
    TindrelRun run(machine("alt-f4"), folder);
    ASSERT_TRUE(run.started());
    ASSERT_FALSE(run.waitForWindow().empty()) << "the window never appeared";
    // Alt and F4 held together, both on the desktop. The sample takes the Alt press, as every
    // key but Esc and 1, as a switch to full screen, which its window carries out first; the
    // close follows it, so the session ends from full screen and takes the server with it.
    int status = -1;
    run.ctl("key 56+62", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.waitForExit(60s), 0);
    const std::string log = readFile(folder / "kvc_debug.log");
    expectNormalEnd(log);
    expectServerEnded(folder);
}

TEST_F(Tindrel, EndsWithAReasonWhenItsWindowCannotOpen) {
    // A machine's desktop lives in one process: a second sample on the same machine gets no
    // window, and must end rather than wait for a window that never comes.
    fs::create_directories(folder / "first");
    fs::create_directories(folder / "second");
    TindrelRun first(machine("shared"), folder / "first");
    ASSERT_TRUE(first.started());
    ASSERT_FALSE(first.waitForWindow().empty());
    {
        TindrelRun second(machine("shared"), folder / "second");
        ASSERT_TRUE(second.started());
        EXPECT_EQ(second.waitForExit(), 1);
    }
    const std::string log = readFile(folder / "second" / "kvc_debug.log");
    EXPECT_NE(log.find("Could not initialize PM for the window.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Finished.  Closing debug file.\n"), std::string::npos) << log;
    // The first one still works.
    first.ctl("key 1");
    EXPECT_EQ(first.waitForExit(), 0);
}

}  // namespace
