// A game as real games are (game_client.c: an 8-bit frame whose whole palette is set every
// frame, presents at 60 a second, a mode list that starts with 320x200x8) toggles full screen a
// hundred times at random moments: right after its start, half way through setting its palette,
// while a forced re-selection from KVC_setViewPort runs, and between frames. Every toggle must
// reach its side, and each time full screen is in front the mode shows the frame the game drew
// last in the colours it set last, pixel by pixel. The same for a 32-bit "BGR4" frame, whose
// red and blue must keep their places on the mode.
#include <platform/machine.h>

#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "game_client.h"
#include "link_fixture.h"

namespace {

using namespace link_test;

const std::string kFolder =
    testing_support::useOwnMachine(
        "link-game", testing_support::MachineOptions()
                         .set("PLATFORM_SCREEN", "1024x768:BGR4")
                         .set("PLATFORM_FS_MODES", "320x200x8,640x480x8,320x200x32,640x480x32")
                         .ownFolder())
        .folder;

constexpr int32_t kModes[] = {320, 200, 8, 640, 480, 8, 320, 200, 32, 640, 480, 32, 0};
constexpr int kToggles = 100;

// The test's side of the game: it chooses each toggle's moment, counts the toggles the game
// posted, and holds the game between two frames while it looks at the mode.
class Driver {
  public:
    explicit Driver(uint32_t seed) : random_(seed) {
        driver_ = GameDriver{this, post, moment, frameDone};
    }
    const GameDriver* game() const { return &driver_; }

    // Has the game toggle once more, at a moment chosen at random; false when it did not.
    bool toggleAtRandom() {
        std::unique_lock lock(lock_);
        const int posted = toggles_;
        next_ = std::uniform_int_distribution<int>(GAME_TOGGLE_BETWEEN_FRAMES,
                                                   GAME_TOGGLE_IN_RESELECTION)(random_);
        ++moments_[next_];
        return changed_.wait_for(lock, 30s, [&] { return toggles_ > posted; });
    }
    // The game's toggles so far (the one at its start among them).
    int toggles() {
        const std::lock_guard lock(lock_);
        return toggles_;
    }
    // Holds the game after its next frame; the frame it stopped after.
    std::optional<uint32_t> hold() {
        std::unique_lock lock(lock_);
        holding_ = true;
        if (!changed_.wait_for(lock, 30s, [&] { return heldAfter_ != 0; })) return std::nullopt;
        return heldAfter_;
    }
    void release() {
        const std::lock_guard lock(lock_);
        holding_ = false;
        heldAfter_ = 0;
        changed_.notify_all();
    }
    void stop() {
        const std::lock_guard lock(lock_);
        stopping_ = true;
        holding_ = false;
        changed_.notify_all();
    }
    std::string momentsUsed() {
        const std::lock_guard lock(lock_);
        return std::to_string(moments_[GAME_TOGGLE_BETWEEN_FRAMES]) + " between frames, " +
               std::to_string(moments_[GAME_TOGGLE_MID_PALETTE]) + " mid palette, " +
               std::to_string(moments_[GAME_TOGGLE_IN_RESELECTION]) + " in a re-selection";
    }

  private:
    static Driver& self(void* context) { return *static_cast<Driver*>(context); }
    static void post(void* context, uint32_t hwnd, uint32_t msg) {
        WinPostMsg(hwnd, msg, nullptr, nullptr);
        if (msg != WM_TOGGLE_FULLSCREEN) return;
        Driver& d = self(context);
        const std::lock_guard lock(d.lock_);
        ++d.toggles_;
        d.changed_.notify_all();
    }
    static int moment(void* context, uint32_t) {
        Driver& d = self(context);
        const std::lock_guard lock(d.lock_);
        if (d.stopping_) return GAME_STOP;
        return std::exchange(d.next_, GAME_GO_ON);
    }
    static void frameDone(void* context, uint32_t frame) {
        Driver& d = self(context);
        std::unique_lock lock(d.lock_);
        if (!d.holding_) return;
        d.heldAfter_ = frame;
        d.changed_.notify_all();
        d.changed_.wait(lock, [&] { return !d.holding_; });
    }

    GameDriver driver_{};
    std::mt19937 random_;
    std::mutex lock_;
    std::condition_variable changed_;
    int next_ = GAME_GO_ON;
    int toggles_ = 0;
    int moments_[GAME_STOP] = {};
    bool holding_ = false;
    uint32_t heldAfter_ = 0;
    bool stopping_ = false;
};

class Game : public Link, public ::testing::WithParamInterface<int32_t> {
  protected:
    static bool fullScreenReady() {
        return inFront() && sharedLoad(sessionFlags.serverUp) &&
               platform::foregroundSession() == sharedLoad(cs().serverSession) &&
               !sharedLoad(cs().reselectPending) && !sharedLoad(cs().presentSuspended);
    }
    static bool desktopReady() {
        return !inFront() && platform::foregroundSession() == 0 &&
               !sharedLoad(cs().presentSuspended);
    }

    // The mode shows the viewport of frame f where a present puts it: pixels that differ from
    // the frame's colours, or -1 when the mode is not the one the viewport calls for.
    static int wrongPixels(int32_t depth, uint32_t f) {
        const Viewport v{sharedLoad(viewportState.x1), sharedLoad(viewportState.y1),
                         sharedLoad(viewportState.x2), sharedLoad(viewportState.y2)};
        const int32_t w = v.x2 - v.x1 + 1, h = v.y2 - v.y1 + 1;
        const ModeSurface mode = readModeSurface(sharedLoad(cs().serverSession));
        if (static_cast<int32_t>(mode.width) != sharedLoad(cs().fsWidth) ||
            static_cast<int32_t>(mode.height) != sharedLoad(cs().fsHeight) ||
            mode.width < static_cast<uint32_t>(w) || mode.height < static_cast<uint32_t>(h))
            return -1;
        const auto left = static_cast<uint32_t>((static_cast<int32_t>(mode.width) - w) / 2);
        const auto top = static_cast<uint32_t>((static_cast<int32_t>(mode.height) - h) / 2);
        int wrong = 0;
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) {
                const int32_t x = v.x1 + i, y = v.y1 + j;
                const uint32_t want = depth == 8 ? game_entry_colour(game_index(x, y, f), f)
                                                 : game_pixel_colour(x, y, f);
                if (mode.colourAt(left + static_cast<uint32_t>(i),
                                  top + static_cast<uint32_t>(j)) != want)
                    ++wrong;
            }
        return wrong;
    }
};

TEST_P(Game, EveryToggleReachesItsSideAndTheModeShowsTheLastFrameInItsColours) {
    const int32_t depth = GetParam();
    const char* seedText = std::getenv("LINK_GAME_SEED");
    const uint32_t seed = seedText ? static_cast<uint32_t>(std::strtoul(seedText, nullptr, 0))
                                   : std::random_device{}();
    std::cout << "toggle moments from seed " << seed << " (LINK_GAME_SEED)\n";
    Driver driver(seed);
    HEV presented = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &presented, 0, FALSE), NO_ERROR);
    sem_ = presented;  // the fixture closes it
    std::atomic<int32_t> opened{-1};
    std::thread game([&] { opened.store(game_run(driver.game(), depth, kModes, presented)); });
    // However the test leaves, the game stops and closes its session.
    struct StopGame {
        Driver& driver;
        std::thread& game;
        ~StopGame() {
            driver.stop();
            if (game.joinable()) game.join();
        }
    } stopGame{driver, game};

    // The game toggles at its start; each later toggle at a moment of the driver's choice.
    for (int toggle = 1; toggle <= kToggles; ++toggle) {
        if (toggle > 1) {
            ASSERT_TRUE(driver.toggleAtRandom()) << "toggle " << toggle;
        }
        ASSERT_TRUE(waitFor([&] { return driver.toggles() >= toggle || opened.load() > 0; }));
        ASSERT_LE(opened.load(), 0) << "KVC_init";
        const bool toFullScreen = toggle % 2 == 1;
        ASSERT_TRUE(waitFor(toFullScreen ? fullScreenReady : desktopReady))
            << "toggle " << toggle << " did not reach "
            << (toFullScreen ? "full screen" : "the desktop");
        if (!toFullScreen) continue;
        const std::optional<uint32_t> frame = driver.hold();
        ASSERT_TRUE(frame) << "toggle " << toggle;
        // A re-selection that the game's last frame started runs to its end first.
        ASSERT_TRUE(waitFor(fullScreenReady)) << "toggle " << toggle;
        ASSERT_TRUE(presentTwice()) << "toggle " << toggle;
        EXPECT_EQ(wrongPixels(depth, *frame), 0) << "toggle " << toggle << ", frame " << *frame;
        driver.release();
    }
    std::cout << "moments: " << driver.momentsUsed() << "\n";
    const PID server = sharedLoad(cs().serverPid);
    driver.stop();
    game.join();
    EXPECT_EQ(opened.load(), 0);
    EXPECT_TRUE(serverEnded(server));
    EXPECT_TRUE(logLinesStartingWith("Kavrith startup error").empty());
    EXPECT_TRUE(logLinesStartingWith("Kavrith did not answer").empty());
    EXPECT_TRUE(logLinesStartingWith("Error (").empty());
}

INSTANTIATE_TEST_SUITE_P(Depths, Game, ::testing::Values(8, 32),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return info.param == 8 ? std::string("EightBitPalette")
                                                    : std::string("ThirtyTwoBitBGR");
                         });

}  // namespace
