// Waiting on an object of the machine segment (a queue, an event or a mutex semaphore) whose
// state the machine lock guards: the waiter's loop and the waker's half, written once.
#pragma once

#include <platform/errors.h>

#include <atomic>
#include <cstdint>

#include "internal/machine.h"
#include "internal/wait.h"

namespace platform {

// A look's answer meaning: nothing to return yet, sleep until the object changes.
inline constexpr APIRET kKeepWaiting = ~APIRET{0};

// What one look at the waited-for object found.
template <typename T>
struct ObjectLook {
    T* object;      // the object; null when its handle finds none (any more)
    APIRET result;  // the answer for the caller, or kKeepWaiting
};

// Waits until look() has an answer for the caller, the deadline passes (ERROR_TIMEOUT; a 0 ms
// limit has passed at once) or the thread is killed (ERROR_INTERRUPT), whichever a look sees
// first. look(again) runs under the machine lock; it finds the object by its handle and judges
// it, and it may change the object (take the element or the mutex it answers with). again is
// true after a sleep: then the handle must find the same object or none.
//
// `waiters` is T's count of the threads asleep on it, for objects whose wakers skip the wake-up
// while nobody is counted (wakeCountedWaiters); null for objects whose every change bumps seq.
//
// Why no wake-up is lost: the waiter counts itself in, looks and reads seq all in one hold of
// the machine lock, and sleeps only while seq still has the value read. A waker changes the
// object under the same lock, so its change either came before the look (which sees it) or
// after it; then the waker finds the waiter counted and bumps seq, and the sleep returns at
// once or is woken. Whatever woke the sleep is judged by the next look, so spurious wake-ups
// are harmless.
//
// Why no wait hangs on a dead peer: when a process of the machine dies, the others drop it under
// the lock, which bumps seq of every object it held or had open (an owner that died, a queue
// that closed, a semaphore that may never be posted now), so the sleeper looks again and the
// look answers. A closed object wakes its sleepers the same way; their count went with it (a new
// object in its place starts from none), so it is not given back.
template <typename T, typename Look>
APIRET waitOnObject(std::atomic<uint32_t> T::*waiters, const Deadline& deadline, Look&& look) {
    T* counted = nullptr;  // the object this thread is counted in, once it is
    bool again = false;
    for (;;) {
        std::atomic<uint32_t>* seq = nullptr;
        uint32_t seen = 0;
        {
            MachineLock lock;
            const ObjectLook<T> found = look(again);
            APIRET result = found.result;
            if (found.object && result == kKeepWaiting) {
                if (deadline.passed())
                    result = ERROR_TIMEOUT;
                else if (currentThreadKilled())
                    result = ERROR_INTERRUPT;
            }
            if (!found.object || result != kKeepWaiting) {
                if (counted && found.object) (counted->*waiters).fetch_sub(1);
                return result;
            }
            if (waiters && !counted) {
                (found.object->*waiters).fetch_add(1);
                counted = found.object;
            }
            seq = &found.object->seq;
            seen = seq->load();
        }
        waitWord(*seq, seen, deadline);  // whatever woke us is judged by the next look
        again = true;
    }
}

// The waker's half, after it changed the object under the machine lock: bumps seq when a waiter
// is counted, and the deferred wake wakes it once the lock is released. No system call when
// nobody waits.
inline void wakeCountedWaiters(std::atomic<uint32_t>& seq, const std::atomic<uint32_t>& waiters,
                               DeferredWake& wake) {
    if (waiters.load()) wake.bump(seq);
}

}  // namespace platform
