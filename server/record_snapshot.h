// snapshot(): one copy of a view of the shared record.
#pragma once

#include <atomic>
#include <cstring>

namespace kavrith {

template <typename View>
View snapshot(const View& shared) {
    View copy;
    std::memcpy(&copy, &shared, sizeof copy);
    // The copy is what counts from here: the compiler may not read the shared bytes again.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return copy;
}

}  // namespace kavrith
