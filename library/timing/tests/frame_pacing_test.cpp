// Frame pacing and skipping as the client sees it. In Timer0 mode the test plays the timer
// thread itself, posting ticks on frameSem, so every count is exact; DosSleep mode runs on a
// clock of the test's own, which moves only when the client sleeps or the test lets time pass,
// so every wait and every deadline is exact too.
#include <platform/devices.h>

#include <iterator>
#include <thread>
#include <vector>

#include "input/key_definition_table.h"
#include "input/key_definitions.h"
#include "timing_session.h"
#include "zentravo.h"

using namespace zentravo;

namespace {

using timing_test::countLines;
using timing_test::exactPeriod;

const bool machineChosen = timing_test::chooseMachine("frame-pacing");

// The frame clock the tests run on. Only the client's thread (the test's) reads or moves it.
struct TestClock {
    static inline uint32_t ms = 0;
    static uint32_t now() { return ms; }
    static APIRET sleep(ULONG sleepMs) {
        ms += sleepMs;
        return NO_ERROR;
    }
};

class FramePacing : public timing_test::TimingSession {
  protected:
    void SetUp() override {
        // Near the counter's wrap, so that every case also crosses it.
        TestClock::ms = 0xFFFFFF00u;
        frameClock = {TestClock::now, TestClock::sleep};
        TimingSession::SetUp();
    }
    void TearDown() override {
        TimingSession::TearDown();
        frameClock = systemFrameClock();
    }
    // The client spends ms on its frame (drawing, or a pause of the game).
    static void timePasses(uint32_t ms) { TestClock::ms += ms; }
    // Timer0 mode with a rate but no timer thread: the test posts the ticks.
    void playTheTimerThread() {
        HFILE device = 0;
        ULONG action = 0;
        ASSERT_EQ(DosOpen("TIMER0$", &device, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE,
                          nullptr),
                  NO_ERROR);
        sharedStore(mglclient.timerDevice, device);
        sharedStore(mglclient.frameRate, 60);
    }
    static void tick(int periods) {
        for (int i = 0; i < periods; ++i) DosPostEventSem(mglclient.frameSem);
    }
    static uint32_t deadline() { return frameSchedule.periodStart + frameSchedule.periodMs; }
    // Signed milliseconds from a to b, as the counter wraps.
    static int32_t msFrom(uint32_t a, uint32_t b) { return static_cast<int32_t>(b - a); }
};

// One frame of a Timer0 client: the periods that elapse before it, and what it must see.
struct Frame {
    int ticks;        // periods elapsed since the previous frame; 0 = none, the frame does not wait
    bool resetFirst;  // the client calls KVC_resetSkipParams before the frame
    int skip;         // KVC_shouldSkipFrame's answer (the client passes it to KVC_advanceFrame)
    int framesDue;    // after KVC_advanceFrame
    int skippedFrames;  // after KVC_advanceFrame
};

struct SkipCase {
    const char* name;
    int maxFrameSkip;
    std::vector<Frame> frames;
};

TEST_F(FramePacing, Timer0SkipRules) {
    const SkipCase cases[] = {
        {"on time", 2, {{1, false, 0, 0, 0}, {1, false, 0, 0, 0}, {1, false, 0, 0, 0}}},
        {"blocked for five periods: three skips, then a drawn frame",
         2,
         {{1, false, 0, 0, 0},
          {5, false, 0, 4, 0},
          {1, false, 1, 4, 1},
          {1, false, 1, 4, 2},
          {1, false, 1, 4, 3},
          {1, false, 0, 0, 0},
          {1, false, 0, 0, 0}}},
        {"a maximum of 0 still allows one skip",
         0,
         {{1, false, 0, 0, 0}, {3, false, 0, 2, 0}, {1, false, 1, 2, 1}, {1, false, 0, 0, 0}}},
        {"no tick since the last frame never makes the backlog negative",
         2,
         {{1, false, 0, 0, 0}, {0, false, 0, 0, 0}, {0, false, 0, 0, 0}, {1, false, 0, 0, 0}}},
        {"a reset after a pause drops the backlog",
         2,
         {{1, false, 0, 0, 0}, {6, false, 0, 5, 0}, {1, true, 0, 0, 0}, {1, false, 0, 0, 0}}},
        {"a pause without a reset is caught up by skipping",
         2,
         {{1, false, 0, 0, 0}, {3, false, 0, 2, 0}, {1, false, 1, 2, 1}, {1, false, 1, 2, 2}}},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        playTheTimerThread();
        KVC_setMaxFrameSkip(c.maxFrameSkip);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            SCOPED_TRACE(i);
            const Frame& f = c.frames[i];
            tick(f.ticks);
            if (f.resetFirst) KVC_resetSkipParams();
            if (f.ticks > 0) KVC_blockUntilFrameReady();  // returns at once: a tick is there
            int skip = KVC_shouldSkipFrame();
            EXPECT_EQ(skip, f.skip);
            KVC_advanceFrame(skip);
            EXPECT_EQ(sharedLoad(mglclient.framesDue), f.framesDue);
            EXPECT_EQ(sharedLoad(mglclient.skippedFrames), f.skippedFrames);
        }
        ULONG leftover = 0;
        DosResetEventSem(mglclient.frameSem, &leftover);
        EXPECT_EQ(leftover, 0u);  // every tick went into a frame
        DosClose(sharedLoad(mglclient.timerDevice));
        sharedStore(mglclient.timerDevice, 0);
    }
    EXPECT_EQ(countLines(log(), "Max frame skip set to 2.\n"), 5);
    EXPECT_EQ(countLines(log(), "Max frame skip set to 0.\n"), 1);
}

TEST_F(FramePacing, Timer0CountersAreClearedByEveryCallThatSaysSo) {
    using Clear = void (*)();
    const Clear clears[] = {
        [] { KVC_resetSkipParams(); },
        [] { KVC_setMaxFrameSkip(1); },
        [] { KVC_setFrameRate(60); },
        [] { KVC_setTimingMode(1); },
    };
    playTheTimerThread();
    for (Clear clear : clears) {
        KVC_setMaxFrameSkip(1);
        tick(4);
        KVC_blockUntilFrameReady();
        KVC_advanceFrame(1);
        ASSERT_EQ(sharedLoad(mglclient.framesDue), 3);
        ASSERT_EQ(sharedLoad(mglclient.skippedFrames), 1);
        clear();
        EXPECT_EQ(sharedLoad(mglclient.framesDue), 0);
        EXPECT_EQ(sharedLoad(mglclient.skippedFrames), 0);
    }
}

TEST_F(FramePacing, DosSleepOnTimeWaitsForEachDeadline) {
    KVC_setFrameRate(20);  // 50 ms
    const uint32_t start = millisecondCount();
    // Each frame takes this long to draw, and the wait makes up the rest of its period.
    const uint32_t drawing[] = {20, 0, 49, 50};
    for (uint32_t k = 0; k < std::size(drawing); ++k) {
        SCOPED_TRACE(k);
        timePasses(drawing[k]);
        EXPECT_EQ(KVC_shouldSkipFrame(), 0);  // asked with the frame done, its deadline not past
        const uint32_t before = millisecondCount();
        KVC_blockUntilFrameReady();
        const uint32_t after = millisecondCount();
        EXPECT_EQ(msFrom(before, after), static_cast<int32_t>(50 - drawing[k]));
        EXPECT_EQ(after, start + 50 * (k + 1));  // woken exactly at the deadline
        EXPECT_EQ(after, deadline());
        KVC_advanceFrame(0);
        EXPECT_EQ(deadline(), start + 50 * (k + 2));
        EXPECT_EQ(sharedLoad(mglclient.framesDue), 0);
    }
}

TEST_F(FramePacing, DosSleepPeriodsCarryTheirFractions) {
    struct Case {
        int rate;
        std::vector<int32_t> documented;
    };
    const Case cases[] = {{30, {33, 33, 33, 34, 33, 33, 34}},
                          {60, {16, 16, 17, 17, 16, 17, 17}},
                          {70, {14, 14, 14, 14, 15, 14, 14, 15}},
                          {7, {}},
                          {999, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        KVC_setFrameRate(c.rate);
        const uint32_t start = deadline() - frameSchedule.periodMs;
        uint32_t previous = start;
        std::vector<int32_t> periods;
        for (int frame = 0; frame < 3 * c.rate; ++frame) {
            periods.push_back(msFrom(previous, deadline()));
            previous = deadline();
            KVC_advanceFrame(1);  // the schedule moves on by frames, not by the clock
        }
        for (size_t k = 0; k < c.documented.size(); ++k) EXPECT_EQ(periods[k], c.documented[k]);
        for (size_t k = 0; k < periods.size(); ++k)
            ASSERT_EQ(periods[k], exactPeriod(c.rate, static_cast<int>(k))) << k;
        // Three seconds of periods, short by no more than the carry and one fraction.
        EXPECT_LE(msFrom(start, previous), 3000);
        EXPECT_GE(msFrom(start, previous), 2998);
    }
}

TEST_F(FramePacing, DosSleepALateFrameIsCaughtUpBySkippingWhateverTheMaximum) {
    KVC_setMaxFrameSkip(0);
    KVC_setFrameRate(5);  // 200 ms
    KVC_blockUntilFrameReady();
    const uint32_t first = deadline();
    EXPECT_EQ(millisecondCount(), first);
    timePasses(500);  // this frame takes two and a half periods
    KVC_advanceFrame(0);

    for (int frame = 1; frame <= 2; ++frame) {
        SCOPED_TRACE(frame);
        KVC_blockUntilFrameReady();  // already past: no wait for a later deadline
        EXPECT_EQ(millisecondCount(), first + 500);
        EXPECT_EQ(KVC_shouldSkipFrame(), 1);
        EXPECT_EQ(sharedLoad(mglclient.framesDue), 1);
        KVC_advanceFrame(1);
    }
    // Caught up: the third deadline after the late frame is still ahead, and waited for.
    EXPECT_EQ(KVC_shouldSkipFrame(), 0);
    KVC_blockUntilFrameReady();
    EXPECT_EQ(millisecondCount(), first + 3 * 200);
}

TEST_F(FramePacing, DosSleepResetKeepsTheOldSchedule) {
    KVC_setFrameRate(5);
    KVC_blockUntilFrameReady();
    timePasses(500);
    KVC_advanceFrame(0);
    KVC_resetSkipParams();
    EXPECT_EQ(sharedLoad(mglclient.framesDue), 0);
    EXPECT_EQ(KVC_shouldSkipFrame(), 1);  // still measured against the schedule
    KVC_setFrameRate(5);                  // a new rate starts the schedule afresh
    EXPECT_EQ(KVC_shouldSkipFrame(), 0);
    EXPECT_EQ(deadline(), millisecondCount() + 200);
}

TEST_F(FramePacing, AFailedDeviceWaitFallsBackToTheSleepingSchedule) {
    constexpr APIRET kFault = ERROR_NOT_SUPPORTED;
    platform::timerProbeFailAfter(3, kFault);
    KVC_setTimingMode(1);
    KVC_setFrameRate(20);  // 50 ms; the fourth wait fails
    const uint32_t start = millisecondCount();
    int timer0Frames = 0;
    for (;;) {
        KVC_blockUntilFrameReady();
        if (sharedLoad(mglclient.timerDevice) == 0 || timer0Frames == 100) break;
        EXPECT_EQ(KVC_shouldSkipFrame(), 0);
        KVC_advanceFrame(0);
        ++timer0Frames;
        timePasses(50);  // the frame clock keeps up with the device's periods
    }
    ASSERT_EQ(sharedLoad(mglclient.timerDevice), 0u);
    // The failed wait returns at once, so its tick may come with the third.
    EXPECT_GE(timer0Frames, 2);
    auto waits = platform::timerProbeWaits();
    ASSERT_EQ(waits.size(), 4u);
    EXPECT_EQ(waits[3].failedWith, kFault);
    EXPECT_EQ(countLines(log(), "Error using Timer0 device.\n"), 1);

    // The schedule stood still while the ticks paced the frames: every deadline that passed
    // meanwhile (all but the one just reached) is caught up by a skip, without waiting.
    int behind = 0;
    while (KVC_shouldSkipFrame() == 1 && behind < 100) {
        KVC_advanceFrame(1);
        KVC_blockUntilFrameReady();
        ++behind;
    }
    EXPECT_EQ(behind, timer0Frames - 1);
    EXPECT_EQ(millisecondCount(), start + 50u * static_cast<uint32_t>(timer0Frames));
    KVC_blockUntilFrameReady();
    KVC_advanceFrame(0);
    EXPECT_EQ(platform::timerProbeWaits().size(), 4u);  // the timer thread stopped ticking

    KVC_setTimingMode(1);  // Timer0 again, until told otherwise
    ASSERT_NE(sharedLoad(mglclient.timerDevice), 0u);
    EXPECT_TRUE(platform::timerProbeAwait(6, 10000));
}

int32_t skippedSeenByPlayback = -1;
void recordPlayback(int32_t kind, int32_t key, int32_t) {
    if (kind == INPUT_KEY_DOWN && key == 30) skippedSeenByPlayback = mglclient.skippedFrames;
}

TEST_F(FramePacing, AFrameEndsWithOnePlaybackStepBeforeTheCounting) {
    const KeyDefStep pressA[] = {{KEYDEF_PRESS, 30}};
    ASSERT_TRUE(keyDefinitionReplace(59, pressA, 1));
    mglevents.inputEvent = recordPlayback;
    ASSERT_TRUE(keyDefinitionOffer(59, true));
    KVC_advanceFrame(1);
    EXPECT_EQ(skippedSeenByPlayback, 0);  // played before this frame was counted as skipped
    EXPECT_EQ(sharedLoad(mglclient.skippedFrames), 1);
    mglevents.inputEvent = nullptr;
    keyDefinitionReplace(59, nullptr, 0);
}

TEST_F(FramePacing, DeadlinesAreComparedAcrossTheCounterWrap) {
    struct Case {
        uint32_t start, period, now;
        int32_t past;  // milliseconds past the deadline; negative while it is ahead
    };
    const Case cases[] = {
        {1000, 33, 1000, -33},
        {1000, 33, 1040, 7},
        {0xFFFFFFF0u, 0x20, 0xFFFFFFF8u, -24},  // the deadline lies beyond the wrap
        {0xFFFFFFF0u, 0x20, 0x00000018u, 8},    // and the counter has wrapped past it
        {0xFFFFFFF0u, 0x08, 0x00000004u, 12},   // both before the wrap, the counter after it
        {0x00000004u, 0x08, 0xFFFFFFFCu, -16},  // a schedule started just after the wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        frameSchedule.periodStart = c.start;
        frameSchedule.periodMs = c.period;
        EXPECT_EQ(msPastDeadline(c.now), c.past);
    }
}

TEST_F(FramePacing, AWaitForATickEndsWhenTimer0ModeEndsWithoutOne) {
    playTheTimerThread();
    // What the timer thread does when it ends: close the device, with no tick after it.
    std::thread ending([] {
        DosSleep(50);
        DosRequestMutexSem(mglclient.timingMutex, SEM_INDEFINITE_WAIT);
        DosClose(sharedLoad(mglclient.timerDevice));
        sharedStore(mglclient.timerDevice, 0);
        DosReleaseMutexSem(mglclient.timingMutex);
    });
    KVC_setFrameRate(1);  // a one-second schedule
    const uint32_t start = millisecondCount();
    KVC_blockUntilFrameReady();
    uint32_t returned = millisecondCount();
    ending.join();
    EXPECT_EQ(sharedLoad(mglclient.timerDevice), 0u);
    EXPECT_EQ(returned, start + 1000);  // it went on to wait by the schedule, to its deadline
}

TEST_F(FramePacing, WithoutARateNothingIsPacedOrSkipped) {
    // A fresh record with no rate, in DosSleep mode and with the device open but no ticks.
    for (bool timer0 : {false, true}) {
        SCOPED_TRACE(timer0);
        if (timer0) {
            playTheTimerThread();
            sharedStore(mglclient.frameRate, 0);
        }
        for (int frame = 0; frame < 3; ++frame) {
            KVC_blockUntilFrameReady();
            EXPECT_EQ(KVC_shouldSkipFrame(), 0);
            KVC_advanceFrame(0);
        }
    }
}

}  // namespace
