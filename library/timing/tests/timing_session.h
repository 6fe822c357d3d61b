// What every timing test starts from: a machine and a working folder of the test program's own,
// and per test a zeroed client record with the three timing semaphores created as KVC_init
// creates them and the debug log open. At the end the timer thread is stopped the way the
// display thread stops it at shutdown.
#pragma once

#include <gtest/gtest.h>
#include <platform/devices.h>
#include <platform/dos.h>
#include <platform/timer_probe.h>
#include <stdlib.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "state/client.h"
#include "timing/timing.h"

using namespace zentravo;

namespace timing_test {

// The log goes to the current folder: one of our own, so parallel tests do not share it.
inline bool chooseMachine(const char* program) {
    testing_support::useOwnMachine(
        program, testing_support::MachineOptions().set("PLATFORM_DEVICES", nullptr).ownFolder());
    return true;
}

// Period k (from 0) of a schedule of whole milliseconds that carries its fractions, in exact
// integers: the first k periods add up to k * (1000 div rate) plus the whole milliseconds of
// (k - 1) fractions, because a fraction is added at the end of a period and used from the next.
inline int32_t exactPeriod(int rate, int k) {
    auto wholeOfFractions = [rate](int periods) {
        return periods <= 0 ? 0 : periods * (1000 % rate) / rate;
    };
    return 1000 / rate + wholeOfFractions(k) - wholeOfFractions(k - 1);
}

// Lines that the log holds exactly `line` (with its newline) as one of its lines.
inline int countLines(const std::string& log, const std::string& line) {
    int count = 0;
    std::istringstream in(log);
    for (std::string each; std::getline(in, each);)
        if (each + "\n" == line) ++count;
    return count;
}

class TimingSession : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&mglclient, 0, sizeof mglclient);
        HEV tick = 0, frame = 0;
        HMTX mutex = 0;
        ASSERT_EQ(DosCreateEventSem(nullptr, &tick, 0, FALSE), NO_ERROR);
        ASSERT_EQ(DosCreateEventSem(nullptr, &frame, 0, FALSE), NO_ERROR);
        ASSERT_EQ(DosCreateMutexSem(nullptr, &mutex, 0, FALSE), NO_ERROR);
        mglclient.tickSem = tick;
        mglclient.frameSem = frame;
        mglclient.timingMutex = mutex;
        ASSERT_TRUE(kvcLogOpen());
        platform::timerProbeReset();
    }

    void TearDown() override {
        stopTimerThread();
        if (uint32_t device = sharedLoad(mglclient.timerDevice)) DosClose(device);
        DosCloseEventSem(mglclient.tickSem);
        DosCloseEventSem(mglclient.frameSem);
        DosCloseMutexSem(mglclient.timingMutex);
        kvcLogClose();
        std::memset(&mglclient, 0, sizeof mglclient);
        platform::timerProbeReset();
    }

    // Ends the timer thread as the display thread does at shutdown; the thread's id, 0 when
    // none was running.
    TID stopTimerThread() {
        TID tid = sharedLoad(mglclient.timerTid);
        if (tid == 0) return 0;
        askTimerThreadToEnd();
        TID waitFor = tid;
        APIRET rc = DosWaitThread(&waitFor, DCWW_WAIT);
        EXPECT_TRUE(rc == NO_ERROR || rc == ERROR_INVALID_THREADID) << rc;
        return tid;
    }

    static std::string log() {
        std::ifstream in("kvc_debug.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The waits asked of TIMER0$ so far, in milliseconds.
    static std::vector<ULONG> deviceWaits() {
        std::vector<ULONG> ms;
        for (const auto& wait : platform::timerProbeWaits()) ms.push_back(wait.ms);
        return ms;
    }
};

}  // namespace timing_test
