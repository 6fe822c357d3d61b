// Waiting on a 32-bit word that may live in memory shared with other processes, with an
// optional absolute deadline, in a way that DosKillThread can interrupt.
#pragma once

#include <platform/errors.h>
#include <platform/os2def.h>

#include <atomic>
#include <cstdint>

namespace platform {

// Milliseconds of CLOCK_MONOTONIC.
uint64_t monotonicMs();
uint64_t monotonicNs();

// A deadline for a wait limit in milliseconds; SEM_INDEFINITE_WAIT never expires.
struct Deadline {
    bool infinite = true;
    uint64_t ns = 0;
    static Deadline after(ULONG timeoutMs);
    bool passed() const;
};

enum class WaitResult { Changed, TimedOut, Killed };

// Blocks while word == expected (or until woken, the deadline passes, or the calling thread is
// killed). Callers re-check their condition after Changed: wake-ups may be spurious.
WaitResult waitWord(std::atomic<uint32_t>& word, uint32_t expected, const Deadline& deadline);
// Waits until done(value) holds for the word's value, which its changers bump and wake: NO_ERROR,
// ERROR_TIMEOUT when the deadline passes first, ERROR_INTERRUPT when the thread is killed. Each
// value judged is the one the sleep then compares against, so a change between the look and the
// sleep ends the sleep at once; a change that comes with the deadline or the kill still counts.
template <typename Done>
APIRET waitForWord(std::atomic<uint32_t>& word, const Deadline& deadline, Done&& done) {
    for (;;) {
        const uint32_t now = word.load();
        if (done(now)) return NO_ERROR;
        const WaitResult r = waitWord(word, now, deadline);
        if (r == WaitResult::Changed) continue;
        if (done(word.load())) return NO_ERROR;
        return r == WaitResult::Killed ? ERROR_INTERRUPT : ERROR_TIMEOUT;
    }
}
// Wakes every waiter on word (after the caller changed it).
void wakeWord(std::atomic<uint32_t>& word);
// Bumps the word and wakes every waiter.
inline void bumpAndWake(std::atomic<uint32_t>& word) {
    word.fetch_add(1, std::memory_order_seq_cst);
    wakeWord(word);
}

// Bumps words now and wakes their waiters later, when it goes out of scope. Declared before a
// MachineLock, it wakes after the lock is released, so a woken waiter does not run straight
// into the lock that its waker still holds.
class DeferredWake {
  public:
    DeferredWake() = default;
    DeferredWake(const DeferredWake&) = delete;
    DeferredWake& operator=(const DeferredWake&) = delete;
    ~DeferredWake() {
        for (int i = 0; i < count_; ++i) wakeWord(*words_[i]);
    }
    void bump(std::atomic<uint32_t>& word) {
        word.fetch_add(1, std::memory_order_seq_cst);
        if (count_ < kMax)
            words_[count_++] = &word;
        else
            wakeWord(word);
    }

  private:
    static constexpr int kMax = 4;
    std::atomic<uint32_t>* words_[kMax] = {};
    int count_ = 0;
};

// True once DosKillThread has marked the calling thread.
bool currentThreadKilled();

}  // namespace platform
