// Long runs in one process: presents in the window and in full screen with the pointer moving,
// switches between the two, and whole sessions opened and closed. What the process holds before
// a run (memory, file descriptors, threads) and what the machine holds (shared blocks and their
// arena units, semaphores, queues) is what it holds after. The sizes are scaled by
// ZENTRAVO_LOAD_PERCENT (1 to 100, default 100); the figures go to the test's output.
#include <platform/desktop.h>

#include "link_fixture.h"

namespace {

using namespace link_test;
using process_usage::measure;
using process_usage::scaled;
using process_usage::Usage;

const std::string kFolder = enterMachine("link-load", "1024x768:BGR4");

constexpr int32_t kModes[] = {640, 480, 32, 0};

class Load : public Link {
  protected:
    static void expectNothingGrew(const char* run, int steps, const Usage& before) {
        process_usage::expectNothingGrew(run, steps, before,
                                         [](const std::function<bool()>& c) { return waitFor(c); });
    }
};

// Presents n frames, moving the pointer before each: over the window's client area, or on the
// mode (through the library's pointer request) in full screen.
void presentWithPointer(int n, bool fullScreen) {
    for (int i = 0; i < n; ++i) {
        const int32_t x = 10 + i % 600, y = 10 + (i / 7) % 440;
        if (fullScreen)
            KVC_setMousePosition(x, y);
        else
            platform::injectPointerTo(100 + x, 100 + y);
        KVC_flushUserInput();
        ASSERT_TRUE(presentAndWait()) << i;
    }
}

TEST_F(Load, PresentsInTheWindowWithThePointerMoving) {
    ASSERT_EQ(open(640, 480, 639, 479, kModes, 32, "LoadWindow"), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    presentWithPointer(100, false);
    const Usage before = measure();
    const int n = scaled(10000);
    presentWithPointer(n, false);
    expectNothingGrew("presents in the window", n, before);
}

TEST_F(Load, PresentsInFullScreenWithThePointerMoving) {
    ASSERT_EQ(open(640, 480, 639, 479, kModes, 32, "LoadFull"), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    ASSERT_TRUE(toggleTo(true));
    presentWithPointer(100, true);
    ASSERT_TRUE(listenerReady("LoadFull"));
    const Usage before = measure();
    const int n = scaled(10000);
    presentWithPointer(n, true);
    ASSERT_TRUE(inFront());
    expectNothingGrew("presents in full screen", n, before);
    // The frame still reaches the mode.
    ASSERT_TRUE(drawWhenIdle(false, 2));
    ASSERT_TRUE(presentTwice());
    const ModeShot shot = readMode(cs().serverSession);
    ASSERT_EQ(shot.width, 640u);
    EXPECT_EQ(shot.name(4, 4).x, 6);
}

TEST_F(Load, Toggles) {
    ASSERT_EQ(open(640, 480, 639, 479, kModes, 32, "LoadToggle"), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    ASSERT_TRUE(toggleTo(true));
    ASSERT_TRUE(toggleTo(false));
    const Usage before = measure();
    const int n = scaled(1000);
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(toggleTo(true)) << i;
        ASSERT_TRUE(toggleTo(false)) << i;
    }
    expectNothingGrew("toggles (there and back)", n, before);
    ASSERT_TRUE(presentTwice());
    EXPECT_EQ(grab().name(4, 4).x, 4);
}

TEST_F(Load, SessionsOpenedAndClosed) {
    // One whole session first: what the library keeps for the process (the deferred release of
    // the last session's blocks among it) is there before the count.
    ASSERT_EQ(open(640, 480, 639, 479, kModes, 32, "LoadCycle"), 0);
    ASSERT_TRUE(presentAndWait());
    KVC_shutdown();
    const Usage before = measure();
    const int n = scaled(100);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(open(640, 480, 639, 479, kModes, 32, "LoadCycle"), 0) << i;
        ASSERT_TRUE(drawWhenIdle(false, i));
        ASSERT_TRUE(presentAndWait()) << i;
        EXPECT_EQ(grab().name(4, 4).x, 4 + i) << i;
        KVC_shutdown();
    }
    expectNothingGrew("KVC_init / KVC_shutdown cycles", n, before);
}

}  // namespace
