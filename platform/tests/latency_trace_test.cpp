// The latency marks: stamped from several threads and from another process of the machine into
// one ring, read back whole and in order, the latest ones once the ring has wrapped, and none at
// all in a process started without PLATFORM_LATENCY_TRACE=1. ctest runs this program once with
// the setting and once without; each test runs in the one that fits it.
#include <gtest/gtest.h>
#include <platform/latency_trace.h>
#include <testing/own_machine.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "internal/machine.h"
#include "internal/wait.h"
#include "peer_process.h"

namespace {

using platform::LatencyHop;
using platform::LatencyMark;

const std::string kMachine = testing_support::useOwnMachine("latency-trace");

// The marks stamped since `since` (monotonic ns): the tests of this program run one after the
// other, so these are the current test's own.
std::vector<LatencyMark> marksSince(uint64_t since) {
    std::vector<LatencyMark> out;
    for (const LatencyMark& m : platform::latencyMarks())
        if (m.ns >= since) out.push_back(m);
    return out;
}

class TraceOn : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!platform::latencyTraceOn()) GTEST_SKIP() << "runs with PLATFORM_LATENCY_TRACE=1";
        start = platform::monotonicNs();
    }
    uint64_t start = 0;
};

TEST_F(TraceOn, MarksFromSeveralThreadsAllComeBackEachThreadsInItsOrder) {
    constexpr int kPerThread = 1000;
    const LatencyHop hops[] = {LatencyHop::HostEventRead, LatencyHop::InputEventCalled,
                               LatencyHop::ScreenChanged, LatencyHop::HostPresented};
    std::vector<std::thread> threads;
    for (LatencyHop hop : hops)
        threads.emplace_back([hop] {
            for (int i = 0; i < kPerThread; ++i) platform::traceLatencyHop(hop);
        });
    for (std::thread& t : threads) t.join();
    const std::vector<LatencyMark> marks = marksSince(start);
    ASSERT_EQ(marks.size(), std::size(hops) * kPerThread);
    for (LatencyHop hop : hops) {
        SCOPED_TRACE(platform::latencyHopName(hop));
        uint64_t last = 0;
        int count = 0;
        for (const LatencyMark& m : marks) {
            if (m.hop != hop) continue;
            EXPECT_GE(m.ns, last) << "mark " << count << " of its thread out of order";
            last = m.ns;
            ++count;
        }
        EXPECT_EQ(count, kPerThread);
    }
}

TEST_F(TraceOn, AnotherProcessOfTheMachineMarksTheSameRing) {
    PeerProcess peer({"latency-marks", "100"}, kMachine);
    EXPECT_EQ(peer.readLine(), "marked 100 tracing 1");
    ASSERT_EQ(peer.wait(), 0);
    const std::vector<LatencyMark> marks = marksSince(start);
    ASSERT_EQ(marks.size(), 100u);
    for (const LatencyMark& m : marks) EXPECT_EQ(m.hop, LatencyHop::ScreenChanged);
}

TEST_F(TraceOn, AWrappedRingHoldsTheLatestMarksOldestFirst) {
    constexpr uint32_t kBeyond = 500;
    constexpr uint32_t kTotal = platform::kLatencyMarkSlots + kBeyond;
    for (uint32_t i = 0; i < kTotal; ++i)
        platform::traceLatencyHop(static_cast<LatencyHop>(i % platform::kLatencyHopCount + 1));
    const std::vector<LatencyMark> marks = platform::latencyMarks();
    ASSERT_EQ(marks.size(), platform::kLatencyMarkSlots);
    for (uint32_t j = 0; j < marks.size(); ++j) {
        const auto want = static_cast<LatencyHop>((kBeyond + j) % platform::kLatencyHopCount + 1);
        ASSERT_EQ(marks[j].hop, want) << "mark " << j;
        ASSERT_GE(marks[j].ns, start);
        if (j) {
            ASSERT_GE(marks[j].ns, marks[j - 1].ns) << "mark " << j;
        }
    }
}

TEST(TraceOff, MarksAreNotTakenWithoutTheSetting) {
    if (platform::latencyTraceOn()) GTEST_SKIP() << "runs without PLATFORM_LATENCY_TRACE";
    for (uint32_t hop = 1; hop <= platform::kLatencyHopCount; ++hop)
        platform::traceLatencyHop(static_cast<LatencyHop>(hop));
    EXPECT_TRUE(platform::latencyMarks().empty());
}

TEST(TraceNames, EveryHopHasANameOfItsOwn) {
    std::set<std::string> names;
    for (uint32_t hop = 1; hop <= platform::kLatencyHopCount; ++hop) {
        const std::string name = platform::latencyHopName(static_cast<LatencyHop>(hop));
        EXPECT_NE(name, "?") << hop;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), platform::kLatencyHopCount);
    EXPECT_STREQ(platform::latencyHopName(static_cast<LatencyHop>(0)), "?");
    EXPECT_STREQ(platform::latencyHopName(static_cast<LatencyHop>(platform::kLatencyHopCount + 1)),
                 "?");
}

}  // namespace
