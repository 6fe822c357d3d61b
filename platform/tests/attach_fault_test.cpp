// A join that fails at any of its steps gives back everything it took: the next process joins
// the same machine at once, even while the failed one is still running.
#include <gtest/gtest.h>
#include <platform/machine.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "internal/machine.h"
#include "peer_process.h"

namespace {

// Every run of this program uses machines of its own.
const std::string kMachine = testing_support::useOwnMachine("attach-fault");

// A process fails to join at one step, then another joins the same machine.
void failThenJoin(const std::string& fault, const std::string& machine, size_t liveAfterJoin) {
    SCOPED_TRACE(fault);
    PeerProcess failed({fault}, machine, "attach_fault_peer");
    EXPECT_EQ(failed.readLine(), "failed 0 0");  // no machine descriptor, no doorbell left open

    PeerProcess next({"none"}, machine, "attach_fault_peer");
    // The failed process does not hold the machine's lock nor a process slot.
    EXPECT_EQ(next.readLine(), "joined " + std::to_string(liveAfterJoin));
    EXPECT_EQ(next.wait(), 0);
    failed.closeInput();
    EXPECT_EQ(failed.wait(), 0);
}

TEST(AttachFault, EveryFailedStepLeavesTheMachineJoinable) {
    // The failing process is the first on its machine, so it takes every step of a creation.
    for (const char* fault :
         {"segment-open", "segment-size", "segment-map", "arena-open", "arena-map", "doorbell"})
        failThenJoin(fault, kMachine + "-" + fault, 1);
}

TEST(AttachFault, AFullMachineRefusesAndStaysJoinable) {
    platform::MachineSegment* m = platform::machine();
    ASSERT_NE(m, nullptr);
    const int self = platform::selfSlot();
    std::vector<int> filled;
    {
        platform::MachineLock lock;
        for (int i = 0; i < platform::kMaxProcesses; ++i) {
            if (m->processes[i].pid) continue;
            m->processes[i] = m->processes[self];  // this very process, alive in every slot
            filled.push_back(i);
        }
    }
    {
        PeerProcess refused({"slots"}, kMachine, "attach_fault_peer");
        EXPECT_EQ(refused.readLine(), "failed 0 0");
        {
            platform::MachineLock lock;
            for (int i : filled) m->processes[i] = platform::ProcessSlot{};
        }
        PeerProcess next({"none"}, kMachine, "attach_fault_peer");
        EXPECT_EQ(next.readLine(), "joined 2");  // this process and the new one
        EXPECT_EQ(next.wait(), 0);
        refused.closeInput();
        EXPECT_EQ(refused.wait(), 0);
    }
}

}  // namespace
