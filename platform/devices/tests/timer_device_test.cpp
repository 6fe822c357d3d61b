// TIMER0$: malformed requests, waits that never end early, deadlines chained from one wait to
// the next, planned failures through the test seam, and a killed waiter.
#include <gtest/gtest.h>
#include <platform/devices.h>
#include <platform/dos.h>
#include <platform/timer_probe.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

const std::string machineChosen =
    testing_support::useOwnMachine(
        "timer-device", testing_support::MachineOptions().set("PLATFORM_DEVICES", nullptr))
        .machine;

constexpr uint64_t kNsPerMs = 1000000;

uint64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

APIRET timerWait(HFILE timer, ULONG ms) {
    ULONG length = sizeof ms;
    return DosDevIOCtl(timer, 0x80, 5, &ms, sizeof ms, &length, nullptr, 0, nullptr);
}

class TimerDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::timerProbeReset();
        ULONG action = 0;
        ASSERT_EQ(DosOpen("TIMER0$", &timer_, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE,
                          nullptr),
                  NO_ERROR);
    }
    void TearDown() override {
        EXPECT_EQ(DosClose(timer_), NO_ERROR);
        platform::timerProbeReset();
    }
    HFILE timer_ = 0;
};

TEST_F(TimerDevice, MalformedRequestsAreRefusedWithoutWaiting) {
    struct Case {
        const char* what;
        ULONG category, function, parameterMax, lengthIn;
        bool withParameter;
        APIRET expected;
    };
    const Case cases[] = {
        {"other category", 0x81, 5, 4, 4, true, ERROR_INVALID_FUNCTION},
        {"other function", 0x80, 4, 4, 4, true, ERROR_INVALID_FUNCTION},
        {"no parameter", 0x80, 5, 4, 4, false, ERROR_INVALID_PARAMETER},
        {"parameter too small", 0x80, 5, 2, 4, true, ERROR_INVALID_PARAMETER},
        {"length too small", 0x80, 5, 4, 3, true, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ULONG ms = 60000;  // an hour-long test if any of them slept
        ULONG length = c.lengthIn;
        EXPECT_EQ(DosDevIOCtl(timer_, c.category, c.function, c.withParameter ? &ms : nullptr,
                              c.parameterMax, &length, nullptr, 0, nullptr),
                  c.expected);
    }
    EXPECT_TRUE(platform::timerProbeWaits().empty());
}

TEST_F(TimerDevice, AFirstWaitNeverEndsBeforeItsTimeAndReportsItsLength) {
    for (ULONG ms : {0u, 1u, 7u, 25u}) {
        SCOPED_TRACE(ms);
        HFILE fresh = 0;  // a handle of its own: no earlier deadline to start from
        ULONG action = 0;
        ASSERT_EQ(DosOpen("TIMER0$", &fresh, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE,
                          nullptr),
                  NO_ERROR);
        ULONG parameter = ms, length = sizeof parameter;
        uint64_t before = nowNs();
        ASSERT_EQ(
            DosDevIOCtl(fresh, 0x80, 5, &parameter, sizeof parameter, &length, nullptr, 0, nullptr),
            NO_ERROR);
        EXPECT_GE(nowNs() - before, ms * kNsPerMs);
        EXPECT_EQ(length, sizeof parameter);
        EXPECT_EQ(parameter, ms);
        EXPECT_EQ(DosClose(fresh), NO_ERROR);
    }
    // A null length pointer is allowed.
    ULONG ms = 1;
    EXPECT_EQ(DosDevIOCtl(timer_, 0x80, 5, &ms, sizeof ms, nullptr, nullptr, 0, nullptr), NO_ERROR);
}

TEST_F(TimerDevice, AWaitAskedForInTimeStartsAtThePreviousDeadline) {
    constexpr ULONG kPeriod = 100;
    // Late callers: each asks 10 ms after the previous wait ended, well inside the period.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(timerWait(timer_, kPeriod), NO_ERROR);
        DosSleep(10);
    }
    auto waits = platform::timerProbeWaits();
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_EQ(waits[1].deadlineNs - waits[0].deadlineNs, kPeriod * kNsPerMs);
    EXPECT_EQ(waits[2].deadlineNs - waits[1].deadlineNs, kPeriod * kNsPerMs);
}

// The device keeps the schedule through a stall: the ends missed meanwhile come at once, one
// wait each (their deadlines had passed when they were asked for), and every deadline stays on
// the grid of the first, so no tick is lost and the rate is kept.
TEST_F(TimerDevice, ACallerHeldUpForAFewPeriodsGetsTheMissedEndsAtOnceAndKeepsTheRate) {
    constexpr ULONG kPeriod = 10;
    constexpr int kMissed = 3;
    constexpr int kWaits = kMissed + 3;
    ASSERT_EQ(timerWait(timer_, kPeriod), NO_ERROR);
    DosSleep(kMissed * kPeriod + 5);  // misses three deadlines, well inside the 100 ms window
    uint64_t asked[kWaits] = {};
    for (int i = 1; i < kWaits; ++i) {
        asked[i] = nowNs();
        ASSERT_EQ(timerWait(timer_, kPeriod), NO_ERROR);
        EXPECT_GE(nowNs(), platform::timerProbeWaits().back().deadlineNs) << i;  // never early
    }
    auto waits = platform::timerProbeWaits();
    ASSERT_EQ(waits.size(), static_cast<size_t>(kWaits));
    for (int i = 1; i < kWaits; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(waits[i].deadlineNs - waits[0].deadlineNs, i * kPeriod * kNsPerMs);
        if (i <= kMissed) {
            EXPECT_LT(waits[i].deadlineNs, asked[i]);  // an end already due when asked for
        }
    }
}

TEST_F(TimerDevice, AWaitAfterAPauseStartsAfresh) {
    constexpr ULONG kPeriod = 20;
    ASSERT_EQ(timerWait(timer_, kPeriod), NO_ERROR);
    DosSleep(150);  // longer than the 100 ms in which a schedule continues
    uint64_t asked = nowNs();
    ASSERT_EQ(timerWait(timer_, kPeriod), NO_ERROR);
    EXPECT_GE(nowNs() - asked, kPeriod * kNsPerMs);  // no burst to catch up with the pause
    auto waits = platform::timerProbeWaits();
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_GE(waits[1].deadlineNs - waits[0].deadlineNs, (150 + kPeriod) * kNsPerMs);
}

TEST_F(TimerDevice, APlannedFailureHitsExactlyTheChosenRequest) {
    platform::timerProbeFailAfter(1, ERROR_INVALID_FUNCTION);
    EXPECT_EQ(timerWait(timer_, 2), NO_ERROR);
    uint64_t before = nowNs();
    EXPECT_EQ(timerWait(timer_, 60000), ERROR_INVALID_FUNCTION);
    EXPECT_LT(nowNs() - before, 30000 * kNsPerMs);  // it did not sleep
    EXPECT_EQ(timerWait(timer_, 2), NO_ERROR);

    auto waits = platform::timerProbeWaits();
    ASSERT_EQ(waits.size(), 3u);
    const ULONG expectedMs[] = {2, 60000, 2};
    const APIRET expectedFailure[] = {0, ERROR_INVALID_FUNCTION, 0};
    for (size_t i = 0; i < waits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(waits[i].ms, expectedMs[i]);
        EXPECT_EQ(waits[i].failedWith, expectedFailure[i]);
        EXPECT_EQ(waits[i].deadlineNs == 0, expectedFailure[i] != 0);
    }
}

std::atomic<APIRET> killedWaitResult{0};
std::atomic<HFILE> killedWaitTimer{0};

void longWait(ULONG) {
    killedWaitResult = timerWait(killedWaitTimer, 60000);
}

TEST_F(TimerDevice, AKilledThreadLeavesItsWait) {
    killedWaitTimer = timer_;
    killedWaitResult = NO_ERROR;
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, longWait, 0, CREATE_READY, 8192), NO_ERROR);
    ASSERT_TRUE(platform::timerProbeAwait(1, 10000));
    ASSERT_EQ(DosKillThread(tid), NO_ERROR);
    APIRET ended = DosWaitThread(&tid, DCWW_WAIT);
    ASSERT_TRUE(ended == NO_ERROR || ended == ERROR_INVALID_THREADID) << ended;  // gone already
    EXPECT_EQ(killedWaitResult.load(), ERROR_INTERRUPT);
}

}  // namespace
