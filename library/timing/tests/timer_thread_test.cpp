// The timer thread and the timing modes: the periods it asks of TIMER0$, starting it once,
// ending it, rate and mode changes while it ticks, a missing device, and rates of 0 or below.
#include <climits>
#include <string>
#include <vector>

#include "timing_session.h"
#include "zentravo.h"

namespace {

using timing_test::countLines;
using timing_test::exactPeriod;

const bool machineChosen = timing_test::chooseMachine("timer-thread");

class timerThread : public timing_test::TimingSession {};

struct PeriodCase {
    int rate;
    std::vector<ULONG> documented;  // the first periods as the timing modes describe them
};

class PeriodSequence : public timerThread, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(PeriodSequence, TheDeviceIsAskedForWholeMillisecondsThatCarryTheirFractions) {
    const PeriodCase& c = GetParam();
    constexpr size_t kWaits = 24;
    KVC_setTimingMode(1);
    KVC_setFrameRate(c.rate);
    ASSERT_TRUE(platform::timerProbeAwait(kWaits, 20000));
    stopTimerThread();

    std::vector<ULONG> waits = deviceWaits();
    ASSERT_GE(waits.size(), kWaits);
    for (size_t k = 0; k < c.documented.size(); ++k) EXPECT_EQ(waits[k], c.documented[k]) << k;
    ULONG total = 0;
    for (size_t k = 0; k < kWaits; ++k) {
        EXPECT_EQ(waits[k], static_cast<ULONG>(exactPeriod(c.rate, static_cast<int>(k)))) << k;
        total += waits[k];
    }
    // No drift: the waits fall short of the exact time of their periods by no more than the
    // carry still to come (under 1 ms) and the fraction of the last period.
    double exact = 1000.0 * kWaits / c.rate;
    EXPECT_GE(exact - total, 0.0);
    EXPECT_LT(exact - total, 2.0);
    for (const auto& wait : platform::timerProbeWaits()) EXPECT_EQ(wait.failedWith, 0u);
}

INSTANTIATE_TEST_SUITE_P(Rates, PeriodSequence,
                         ::testing::Values(PeriodCase{30, {33, 33, 33, 34, 33, 33, 34}},
                                           PeriodCase{60, {16, 16, 17, 17, 16, 17, 17}},
                                           PeriodCase{70, {14, 14, 14, 14, 15, 14, 14, 15}}),
                         [](const auto& info) { return std::to_string(info.param.rate) + "fps"; });

TEST_F(timerThread, TwoModeCallsStartOneThreadAndShutdownEndsIt) {
    KVC_setTimingMode(1);
    TID first = sharedLoad(mglclient.timerTid);
    ASSERT_NE(first, 0u);
    KVC_setTimingMode(1);
    EXPECT_EQ(sharedLoad(mglclient.timerTid), first);
    KVC_setFrameRate(100);
    ASSERT_TRUE(platform::timerProbeAwait(2, 10000));  // ticking

    EXPECT_EQ(stopTimerThread(), first);
    EXPECT_EQ(sharedLoad(mglclient.timerTid), 0u);
    EXPECT_EQ(sharedLoad(mglclient.timerDevice), 0u);  // the thread closed the device

    std::string text = log();
    EXPECT_EQ(countLines(text, "Launching timing thread (#" + std::to_string(first) + ").\n"), 1);
    EXPECT_EQ(text.find("Launching timing thread"), text.rfind("Launching timing thread"));
    EXPECT_EQ(countLines(text, "Using Timer0 for frame rate timing.\n"), 2);
    EXPECT_EQ(countLines(text, "Frame rate set to 100 fps.\n"), 1);
    const std::string last = "Timing thread exitting.\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    EXPECT_EQ(countLines(text, last), 1);
}

TEST_F(timerThread, ShutdownEndsAThreadThatNeverTicked) {
    KVC_setTimingMode(0);  // DosSleep mode: the thread only waits
    ASSERT_NE(sharedLoad(mglclient.timerTid), 0u);
    EXPECT_NE(stopTimerThread(), 0u);
    EXPECT_EQ(sharedLoad(mglclient.timerTid), 0u);
    EXPECT_EQ(countLines(log(), "Timing thread exitting.\n"), 1);
    EXPECT_TRUE(deviceWaits().empty());
}

TEST_F(timerThread, ARateSetWhileShutdownEndsTheThreadCannotKeepItAlive) {
    // The client's last KVC_setFrameRate(0) can land just after shutdown asked the thread to
    // end and before the thread looked at the rate.
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        KVC_setTimingMode(mode);
        KVC_setFrameRate(100);
        TID tid = sharedLoad(mglclient.timerTid);
        ASSERT_NE(tid, 0u);
        askTimerThreadToEnd();
        KVC_setFrameRate(0);
        bool ended = false;  // the thread clears timerTid as it ends
        for (int i = 0; i < 1000 && !ended; ++i) {
            ended = sharedLoad(mglclient.timerTid) == 0;
            if (!ended) DosSleep(10);
        }
        ASSERT_TRUE(ended) << "the timer thread kept running";
        TID waitFor = tid;
        DosWaitThread(&waitFor, DCWW_WAIT);
    }
}

TEST_F(timerThread, ARateSetBeforeTheModeStartsTheTicksAtOnce) {
    KVC_setFrameRate(50);
    KVC_setTimingMode(1);
    ASSERT_TRUE(platform::timerProbeAwait(3, 10000));
    std::vector<ULONG> waits = deviceWaits();
    EXPECT_EQ(waits[0], 20u);
    EXPECT_EQ(waits[1], 20u);
}

TEST_F(timerThread, ANewRateAppliesFromTheWaitAfterTheCurrentOne) {
    KVC_setTimingMode(1);
    KVC_setFrameRate(20);
    ASSERT_TRUE(platform::timerProbeAwait(2, 10000));
    size_t before = platform::timerProbeWaits().size();
    KVC_setFrameRate(125);
    ASSERT_TRUE(platform::timerProbeAwait(before + 5, 10000));

    std::vector<ULONG> waits = deviceWaits();
    for (size_t k = 0; k < before; ++k) EXPECT_EQ(waits[k], 50u) << k;
    // The wait under way when the rate changed (at most one more) still has the old length.
    for (size_t k = before + 1; k < waits.size(); ++k) EXPECT_EQ(waits[k], 8u) << k;
}

TEST_F(timerThread, SwitchingTheModeStopsAndRestartsTheTicks) {
    KVC_setTimingMode(1);
    KVC_setFrameRate(100);
    ASSERT_TRUE(platform::timerProbeAwait(2, 10000));

    KVC_setTimingMode(0);  // waits for the wait under way, closes the device
    EXPECT_EQ(sharedLoad(mglclient.timerDevice), 0u);
    size_t stopped = platform::timerProbeWaits().size();
    DosSleep(100);  // ten periods at the old rate
    EXPECT_EQ(platform::timerProbeWaits().size(), stopped);

    KVC_setTimingMode(1);
    EXPECT_NE(sharedLoad(mglclient.timerDevice), 0u);
    ASSERT_TRUE(platform::timerProbeAwait(stopped + 2, 10000));
    EXPECT_EQ(deviceWaits().back(), 10u);

    std::string text = log();
    EXPECT_EQ(countLines(text, "Using DosSleep for frame rate timing.\n"), 1);
    EXPECT_EQ(countLines(text, "Using Timer0 for frame rate timing.\n"), 2);
}

TEST_F(timerThread, AMissingTimerDeviceLeavesDosSleepMode) {
    setenv("PLATFORM_DEVICES", "MOUSE$,GAME$", 1);
    KVC_setTimingMode(1);
    unsetenv("PLATFORM_DEVICES");

    EXPECT_EQ(sharedLoad(mglclient.timerDevice), 0u);
    std::string text = log();
    const std::string lines =
        "Error enabling Timer0 device.\nUsing DosSleep for frame rate timing.\n";
    EXPECT_NE(text.find(lines), std::string::npos) << text;
    EXPECT_EQ(countLines(text, "Error enabling Timer0 device.\n"), 1);
    EXPECT_NE(sharedLoad(mglclient.timerTid), 0u);  // the thread starts in either mode
}

TEST_F(timerThread, RatesOfZeroAndBelowIdleTheThreadAndNeverHoldUpAFrame) {
    for (int rate : {0, -5, INT_MIN}) {
        SCOPED_TRACE(rate);
        for (int mode : {1, 0}) {
            SCOPED_TRACE(mode);
            KVC_setTimingMode(mode);
            KVC_setFrameRate(100);
            KVC_setFrameRate(rate);
            size_t idle = platform::timerProbeWaits().size();
            EXPECT_EQ(countLines(log(), "Frame rate set to " + std::to_string(rate) + " fps.\n"),
                      mode == 1 ? 1 : 2);
            for (int frame = 0; frame < 3; ++frame) {
                KVC_blockUntilFrameReady();
                EXPECT_EQ(KVC_shouldSkipFrame(), 0);
                KVC_advanceFrame(0);
            }
            DosSleep(50);  // five periods of the rate before
            // At most the wait that was under way when the rate went.
            EXPECT_LE(platform::timerProbeWaits().size(), idle + 1);
        }
    }
    EXPECT_NE(sharedLoad(mglclient.timerTid), 0u);
}

}  // namespace
