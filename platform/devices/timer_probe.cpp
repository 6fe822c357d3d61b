// The record of TIMER0$ requests and the planned failure that tests ask for.
#include <platform/timer_probe.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "timer_probe_hooks.h"

namespace platform {
namespace {

constexpr size_t kKeptWaits = 4096;

struct Probe {
    std::mutex lock;
    std::condition_variable seen;
    std::deque<TimerProbeWait> waits;
    size_t requests = 0;  // since the last reset, including those no longer kept
    bool failPlanned = false;
    size_t failAfter = 0;  // requests still to pass before the planned failure
    APIRET failCode = 0;
};

Probe& probe() {
    static Probe* p = new Probe;  // never destroyed: the timer thread may outlive static teardown
    return *p;
}

// Records one request of the device and returns the planned failure when its turn has come.
APIRET timerProbeRequest(ULONG ms, uint64_t deadlineNs) {
    Probe& p = probe();
    APIRET failure = 0;
    {
        std::lock_guard guard(p.lock);
        if (p.failPlanned) {
            if (p.failAfter == 0) {
                failure = p.failCode;
                p.failPlanned = false;
            } else {
                --p.failAfter;
            }
        }
        p.waits.push_back({ms, failure, failure ? 0 : deadlineNs});
        if (p.waits.size() > kKeptWaits) p.waits.pop_front();
        ++p.requests;
    }
    p.seen.notify_all();
    return failure;
}

// Puts the seam in the driver's path as soon as a test that links it starts.
const bool kHooked = [] {
    timerProbeHook.store(&timerProbeRequest, std::memory_order_release);
    return true;
}();

}  // namespace

void timerProbeReset() {
    Probe& p = probe();
    std::lock_guard guard(p.lock);
    p.waits.clear();
    p.requests = 0;
    p.failPlanned = false;
}

std::vector<TimerProbeWait> timerProbeWaits() {
    Probe& p = probe();
    std::lock_guard guard(p.lock);
    return {p.waits.begin(), p.waits.end()};
}

bool timerProbeAwait(size_t count, ULONG timeoutMs) {
    Probe& p = probe();
    std::unique_lock guard(p.lock);
    return p.seen.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                           [&] { return p.requests >= count; });
}

void timerProbeFailAfter(size_t after, APIRET code) {
    Probe& p = probe();
    std::lock_guard guard(p.lock);
    p.failPlanned = code != 0;
    p.failAfter = after;
    p.failCode = code;
}

}  // namespace platform
