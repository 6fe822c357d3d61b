// Threads with small ids, waiting for their end, and killing a thread at its next platform wait.
#include <linux/futex.h>
#include <platform/dos.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "internal/wait.h"

namespace platform {
namespace {

// The least stack a thread gets, whatever its creator asked for: the C library's formatted
// output and the sanitizers need far more than the few kilobytes old callers ask for.
constexpr size_t kMinimumStack = 512 * 1024;
constexpr size_t kRememberedEnds = 256;

struct ThreadRecord {
    TID tid = 0;
    PFNTHREAD fn = nullptr;
    ULONG param = 0;
    bool started = false;  // created by DosCreateThread
    std::atomic<uint32_t> killed{0};
    std::atomic<uint32_t> ended{0};  // futex word for DosWaitThread
    // The word this thread waits on. A killer bumps it while holding waitLock, and the waiter
    // clears it under the same lock before it returns, so no killer touches a word whose owner
    // may free it once the wait is over.
    std::mutex waitLock;
    std::atomic<std::atomic<uint32_t>*> waitingOn{nullptr};
    std::atomic<uint32_t> sleepWord{0};  // what DosSleep waits on
};

struct Registry {
    std::mutex lock;
    TID nextTid = 1;
    std::map<TID, std::shared_ptr<ThreadRecord>> live;
    // Threads that ended and have not been waited for yet, newest last: a wait for a thread
    // that ended just before the wait began is answered as a wait that saw it end.
    std::deque<TID> ended;
    std::atomic<uint32_t> anyEnded{0};  // bumped when a started thread ends (DosWaitThread 0)
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: threads may outlive static teardown
    return *r;
}

// The calling thread's record. A pthread key owns it, not a C++ thread_local: key destructors
// run after every thread_local destructor, so a destructor that still waits or sleeps finds its
// record alive. A thread that the platform did not start leaves the registry when it ends.
thread_local ThreadRecord* tlsRecord = nullptr;  // trivially destructible: valid to the end

void releaseRecord(void* holder) {
    auto* rec = static_cast<std::shared_ptr<ThreadRecord>*>(holder);
    if (!(*rec)->started) {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        r.live.erase((*rec)->tid);
    }
    tlsRecord = nullptr;  // a later key destructor that waits gets a fresh record
    delete rec;
}

pthread_key_t recordKey() {
    static const pthread_key_t key = [] {
        pthread_key_t k;
        if (pthread_key_create(&k, releaseRecord) != 0) std::abort();
        return k;
    }();
    return key;
}

void adopt(std::shared_ptr<ThreadRecord> rec) {
    tlsRecord = rec.get();
    pthread_setspecific(recordKey(), new std::shared_ptr<ThreadRecord>(std::move(rec)));
}

std::shared_ptr<ThreadRecord> registerRecord(std::shared_ptr<ThreadRecord> rec) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    rec->tid = r.nextTid++;
    r.live[rec->tid] = rec;
    return rec;
}

// The calling thread's record; threads not started by DosCreateThread get one on first use
// (the thread that loads the platform becomes thread 1).
ThreadRecord& current() {
    if (!tlsRecord) adopt(registerRecord(std::make_shared<ThreadRecord>()));
    return *tlsRecord;
}

void* threadMain(void* arg) {
    auto* holder = static_cast<std::shared_ptr<ThreadRecord>*>(arg);
    std::shared_ptr<ThreadRecord> rec = std::move(*holder);
    delete holder;
    adopt(rec);
    rec->fn(rec->param);
    Registry& r = registry();
    {
        std::lock_guard guard(r.lock);
        r.live.erase(rec->tid);
        r.ended.push_back(rec->tid);
        if (r.ended.size() > kRememberedEnds) r.ended.pop_front();
    }
    rec->ended.store(1, std::memory_order_seq_cst);
    wakeWord(rec->ended);
    bumpAndWake(r.anyEnded);
    return nullptr;  // the key keeps the record for the thread's last destructors
}

std::shared_ptr<ThreadRecord> find(TID tid) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.live.find(tid);
    return it == r.live.end() ? nullptr : it->second;
}

[[gnu::constructor]] void registerLoadingThread() {
    current();
}

long futex(std::atomic<uint32_t>* word, int op, uint32_t value, const timespec* ts,
           uint32_t bitset) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, ts, nullptr, bitset);
}

}  // namespace

uint64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t monotonicMs() {
    return monotonicNs() / 1000000ull;
}

Deadline Deadline::after(ULONG timeoutMs) {
    Deadline d;
    if (timeoutMs == SEM_INDEFINITE_WAIT) return d;
    d.infinite = false;
    d.ns = monotonicNs() + static_cast<uint64_t>(timeoutMs) * 1000000ull;
    return d;
}

bool Deadline::passed() const {
    return !infinite && monotonicNs() >= ns;
}

bool currentThreadKilled() {
    return current().killed.load(std::memory_order_seq_cst) != 0;
}

WaitResult waitWord(std::atomic<uint32_t>& word, uint32_t expected, const Deadline& deadline) {
    ThreadRecord& self = current();
    // Publish what we wait on before looking at the kill flag: a killer that sets the flag
    // after our look bumps this word, so the futex wait below cannot miss it.
    self.waitingOn.store(&word, std::memory_order_seq_cst);
    WaitResult result = WaitResult::Changed;
    if (self.killed.load(std::memory_order_seq_cst)) {
        result = WaitResult::Killed;
    } else if (word.load(std::memory_order_seq_cst) == expected) {
        timespec ts{};
        const timespec* limit = nullptr;
        if (!deadline.infinite) {
            ts.tv_sec = static_cast<time_t>(deadline.ns / 1000000000ull);
            ts.tv_nsec = static_cast<long>(deadline.ns % 1000000000ull);
            limit = &ts;
        }
        // Shared (not private) futex: the word may be in the machine segment. BITSET takes an
        // absolute CLOCK_MONOTONIC deadline, so repeated waits do not drift.
        long rc = futex(&word, FUTEX_WAIT_BITSET, expected, limit, FUTEX_BITSET_MATCH_ANY);
        if (rc != 0 && errno == ETIMEDOUT) result = WaitResult::TimedOut;
        if (self.killed.load(std::memory_order_seq_cst)) result = WaitResult::Killed;
    }
    {
        std::lock_guard guard(self.waitLock);
        self.waitingOn.store(nullptr, std::memory_order_seq_cst);
    }
    if (result == WaitResult::Changed && deadline.passed() &&
        word.load(std::memory_order_seq_cst) == expected)
        result = WaitResult::TimedOut;
    return result;
}

void wakeWord(std::atomic<uint32_t>& word) {
    futex(&word, FUTEX_WAKE, INT_MAX, nullptr, 0);
}

}  // namespace platform

using namespace platform;

extern "C" {

APIRET DosCreateThread(PTID ptid, PFNTHREAD fn, ULONG param, ULONG /*flags*/, ULONG stackSize) {
    if (!ptid || !fn) return ERROR_INVALID_PARAMETER;
    auto rec = std::make_shared<ThreadRecord>();
    rec->fn = fn;
    rec->param = param;
    rec->started = true;
    registerRecord(rec);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    size_t stack = stackSize > kMinimumStack ? stackSize : kMinimumStack;
    pthread_attr_setstacksize(&attr, stack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t handle;
    auto* arg = new std::shared_ptr<ThreadRecord>(rec);
    int rc = pthread_create(&handle, &attr, threadMain, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete arg;
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        r.live.erase(rec->tid);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *ptid = rec->tid;
    return NO_ERROR;
}

APIRET DosWaitThread(PTID ptid, ULONG wait) {
    if (!ptid) return ERROR_INVALID_PARAMETER;
    Registry& r = registry();
    if (*ptid == 0) {
        // Any thread started by DosCreateThread.
        for (;;) {
            uint32_t seen = r.anyEnded.load();
            bool any = false;
            {
                std::lock_guard guard(r.lock);
                for (auto& [tid, rec] : r.live)
                    if (rec->started && rec.get() != tlsRecord) any = true;
            }
            if (!any) return ERROR_INVALID_THREADID;
            if (wait == DCWW_NOWAIT) return ERROR_BUSY;
            if (waitWord(r.anyEnded, seen, Deadline{}) == WaitResult::Killed)
                return ERROR_INTERRUPT;
            if (r.anyEnded.load() != seen) return NO_ERROR;
        }
    }
    auto rec = find(*ptid);
    if (!rec) {
        std::lock_guard guard(r.lock);
        auto it = std::find(r.ended.begin(), r.ended.end(), *ptid);
        if (it == r.ended.end()) return ERROR_INVALID_THREADID;
        r.ended.erase(it);
        return NO_ERROR;
    }
    if (!rec->started || rec.get() == tlsRecord) return ERROR_INVALID_THREADID;
    while (rec->ended.load() == 0) {
        if (wait == DCWW_NOWAIT) return ERROR_BUSY;
        if (waitWord(rec->ended, 0, Deadline{}) == WaitResult::Killed) return ERROR_INTERRUPT;
    }
    std::lock_guard guard(r.lock);
    auto it = std::find(r.ended.begin(), r.ended.end(), *ptid);
    if (it != r.ended.end()) r.ended.erase(it);
    return NO_ERROR;
}

APIRET DosKillThread(TID tid) {
    auto rec = find(tid);
    if (!rec) return ERROR_INVALID_THREADID;
    if (rec.get() == tlsRecord) return ERROR_INVALID_THREADID;
    rec->killed.store(1, std::memory_order_seq_cst);
    {
        std::lock_guard guard(rec->waitLock);
        if (auto* word = rec->waitingOn.load(std::memory_order_seq_cst)) bumpAndWake(*word);
    }
    bumpAndWake(rec->sleepWord);
    return NO_ERROR;
}

TID DosQueryThreadId() {
    return current().tid;
}

APIRET DosSetPriority(ULONG scope, ULONG priorityClass, LONG delta, ULONG /*id*/) {
    if (scope > PRTYS_THREAD || priorityClass > PRTYC_FOREGROUNDSERVER || delta < -31 || delta > 31)
        return ERROR_INVALID_PARAMETER;
    // The host decides how much of this it grants: a thread may ask for a better nice value
    // only with privileges, and a refusal is not the caller's failure.
    if (scope == PRTYS_THREAD && priorityClass == PRTYC_TIMECRITICAL)
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -5);
    return NO_ERROR;
}

APIRET DosSleep(ULONG ms) {
    ThreadRecord& self = current();
    if (ms == 0) {
        sched_yield();
        return self.killed.load() ? ERROR_INTERRUPT : NO_ERROR;
    }
    Deadline deadline = Deadline::after(ms);
    for (;;) {
        uint32_t seen = self.sleepWord.load();
        WaitResult r = waitWord(self.sleepWord, seen, deadline);
        if (r == WaitResult::Killed) return ERROR_INTERRUPT;
        if (r == WaitResult::TimedOut || deadline.passed()) return NO_ERROR;
    }
}

}  // extern "C"
