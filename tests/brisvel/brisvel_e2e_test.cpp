// Brisvel, the sample game in C, on a headless machine of its own, driven through platformctl
// as a player would: its frame in the window once it has faded in, the comet moving, Space
// fading the whole palette out to black and in again (in the window and on the full-screen
// mode), a capture on the clipboard (asked for by a key definition loaded from BRISVEL.INI), F
// to full screen (also in the middle of a fade) and back, and Alt+F4 ending it with status 0
// (in the window and on the mode). Esc ending it is the install test's.
#include <gtest/gtest.h>
#include <testing/program_directory.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "brisvel_picture.h"
#include "stored_definitions.h"

namespace {

using namespace brisveltest;
using tindreltest::readFile;
using tindreltest::readPng;
using tindreltest::storedDefinitions;
using tindreltest::TindrelRun;
using tindreltest::writeDefinitions;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Key A (MGL code 30) is defined as pressing and releasing C (MGL code 46): playing it
// captures the picture.
const std::vector<uint8_t> kDefinitionOfA = {30, 2, 0, 46, 1, 46};

class Brisvel : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("brisvel-e2e-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string machine(const char* run) {
        return "brisvel-e2e-" + std::to_string(getpid()) + "-" + run;
    }
    std::unique_ptr<TindrelRun> start(const char* name) {
        auto run = std::make_unique<TindrelRun>(machine(name), folder, "none",
                                                testing_support::programDirectory() + "/brisvel");
        EXPECT_TRUE(run->started());
        return run;
    }

    // What the screen in front shows now.
    Image shot(TindrelRun& run) {
        const fs::path file = folder / "shot.png";
        if (!run.ctl("screenshot " + file.string()).empty()) return Image{};
        return readPng(file.string());
    }

    // Waits, frame by frame, until the screen in front shows the frame at full brightness; its
    // corner in *x, *y.
    bool waitForFrame(TindrelRun& run, int* x, int* y, Image* image = nullptr) {
        for (int frame = 0; frame < 300; ++frame) {
            Image now = shot(run);
            if (now.width > 0 && findFrame(now, x, y)) {
                if (image) *image = std::move(now);
                return true;
            }
            if (!run.ctl("frames 1").empty()) return false;
        }
        return false;
    }

    // Follows a fade frame by frame at the frame's top-left corner (the sky's top row) until
    // `done` holds: its brightness may only fall (fading out) or only rise (fading in). The
    // brightness of every frame seen, in order.
    std::vector<int> followFade(TindrelRun& run, int x, int y, bool out,
                                bool (*done)(const Image&, int, int)) {
        std::vector<int> seen;
        for (int frame = 0; frame < 300; ++frame) {
            const Image now = shot(run);
            if (now.width == 0) break;
            const int level = brightness(now.at(x, y));
            if (!seen.empty()) {
                EXPECT_TRUE(out ? level <= seen.back() : level >= seen.back())
                    << "the fade turned back: " << seen.back() << " then " << level;
            }
            seen.push_back(level);
            if (done(now, x, y)) return seen;
            if (!run.ctl("frames 1").empty()) break;
        }
        ADD_FAILURE() << "the fade never ended";
        return seen;
    }

    static void pressAltF4(TindrelRun& run) {
        EXPECT_EQ(run.ctl("key " + std::to_string(kAlt) + "+" + std::to_string(kF4)), "");
    }

    fs::path folder;
};

TEST_F(Brisvel, MovesFadesCapturesAndKeepsItsKeyDefinitions) {
    ASSERT_TRUE(writeDefinitions(folder / "BRISVEL.INI", kDefinitionOfA));
    auto run = start("window");
    ASSERT_FALSE(run->waitForWindow("Brisvel").empty()) << "the window never appeared";

    // Faded in, the frame shows in the window, and the comet moves across it.
    int x = -1, y = -1;
    Image first;
    ASSERT_TRUE(waitForFrame(*run, &x, &y, &first)) << "the frame never showed at full colour";
    int cometX = -1, cometY = -1;
    ASSERT_TRUE(findComet(first, x, y, &cometX, &cometY));
    ASSERT_EQ(run->ctl("frames 5"), "");
    const Image later = shot(*run);
    int laterX = -1, laterY = -1;
    ASSERT_TRUE(findComet(later, x, y, &laterX, &laterY));
    EXPECT_TRUE(laterX != cometX || laterY != cometY)
        << "the comet stayed at " << cometX << "," << cometY;

    // Space: the whole picture fades to black through ever darker colours, and back.
    run->ctl("key " + std::to_string(kSpace));
    const std::vector<int> out = followFade(*run, x, y, true, frameIsBlack);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), 0);
    run->ctl("key " + std::to_string(kSpace));
    const std::vector<int> in = followFade(*run, x, y, false, [](const Image& i, int x, int y) {
        return cornersAt(i, x, y) == Corners{kZenith, kZenith, kGround, kGround};
    });
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(in.back(), brightness(kZenith));

    // A, defined in BRISVEL.INI as pressing C, captures the picture: the clipboard holds the
    // 320 x 200 frame, comet and all.
    const int before = run->alarms("warning");
    ASSERT_GE(before, 0);
    run->ctl("key " + std::to_string(kA));
    ASSERT_TRUE(run->waitForAlarms("warning", before)) << "no capture (its alarm never sounded)";
    int status = -1;
    const fs::path clip = folder / "clipboard.png";
    EXPECT_EQ(run->ctl("clipboard " + clip.string(), &status), "");
    EXPECT_EQ(status, 0);
    const Image captured = readPng(clip.string());
    ASSERT_EQ(captured.width, kWidth);
    ASSERT_EQ(captured.height, kHeight);
    EXPECT_EQ(cornersAt(captured, 0, 0), (Corners{kZenith, kZenith, kGround, kGround}));
    EXPECT_TRUE(findComet(captured, 0, 0, &cometX, &cometY));

    // Alt+F4 closes the window at once; the game ends with status 0 and keeps its definitions.
    pressAltF4(*run);
    EXPECT_EQ(run->waitForExit(), 0);
    const std::string log = readFile(folder / "kvc_debug.log");
    EXPECT_NE(log.find("Keyboard customizations saved to INI successfully.\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Finished.  Closing debug file.\n"), std::string::npos) << log;
    EXPECT_EQ(storedDefinitions(folder / "BRISVEL.INI"), kDefinitionOfA);
}

TEST_F(Brisvel, SwitchesToFullScreenDuringAFadeAndBackAndEndsWithAltF4There) {
    auto run = start("full-screen");
    ASSERT_FALSE(run->waitForWindow("Brisvel").empty()) << "the window never appeared";
    int x = -1, y = -1;
    ASSERT_TRUE(waitForFrame(*run, &x, &y));

    // F while the palette fades out: the server starts while every frame sets all 256 colours,
    // and the 320 x 200 mode of 256 colours shows the fade go on to black.
    run->ctl("key " + std::to_string(kSpace));
    run->ctl("key " + std::to_string(kF));
    ASSERT_TRUE(run->waitForFront("full-screen=320x200x8"));
    const std::vector<int> out = followFade(*run, 0, 0, true, frameIsBlack);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), 0);
    // Space fades it in again there, up to the frame in full colour in the mode's corner.
    run->ctl("key " + std::to_string(kSpace));
    const std::vector<int> in = followFade(*run, 0, 0, false, [](const Image& i, int x, int y) {
        return cornersAt(i, x, y) == Corners{kZenith, kZenith, kGround, kGround};
    });
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(in.back(), brightness(kZenith));
    Image mode = shot(*run);
    EXPECT_EQ(mode.width, kWidth);
    EXPECT_EQ(mode.height, kHeight);

    // F brings the window back where it was, and F again the mode, twice.
    for (int round = 0; round < 2; ++round) {
        run->ctl("key " + std::to_string(kF));
        ASSERT_TRUE(run->waitForFront("desktop")) << round;
        int backX = -1, backY = -1;
        Image back;
        ASSERT_TRUE(waitForFrame(*run, &backX, &backY, &back)) << round;
        EXPECT_GT(back.width, kWidth) << "the desktop is in front again";
        EXPECT_EQ(backX, x);
        EXPECT_EQ(backY, y);
        run->ctl("key " + std::to_string(kF));
        ASSERT_TRUE(run->waitForFront("full-screen=320x200x8")) << round;
        int modeX = -1, modeY = -1;
        ASSERT_TRUE(waitForFrame(*run, &modeX, &modeY, &mode)) << round;
        EXPECT_EQ(modeX, 0);
        EXPECT_EQ(modeY, 0);
    }

    // Alt+F4 on the mode reaches only the game, which closes its window at once; the server
    // ends with it.
    pressAltF4(*run);
    EXPECT_EQ(run->waitForExit(60s), 0);
    const std::string serverLog = readFile(folder / "kavrith.log");
    const std::string last = "Last client has exitted.  Shutting down server.\n";
    ASSERT_GE(serverLog.size(), last.size());
    EXPECT_EQ(serverLog.substr(serverLog.size() - last.size()), last) << serverLog;
}

}  // namespace
