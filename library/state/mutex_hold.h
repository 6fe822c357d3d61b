// Holding an HMTX for the length of a scope: the function that takes a lock is the one that
// gives it back, on every road out of the scope.
#pragma once

#include <platform/dos.h>

namespace zentravo {

class MutexHold {
  public:
    // Requests the mutex without a time limit. A null handle or a request that fails (the
    // thread was killed) leaves it not held.
    explicit MutexHold(HMTX mutex) : mutex_(mutex) {
        if (!mutex_) return;
        const APIRET rc = DosRequestMutexSem(mutex_, SEM_INDEFINITE_WAIT);
        // An owner that died hands the mutex over: it is held all the same.
        held_ = rc == NO_ERROR || rc == ERROR_SEM_OWNER_DIED;
    }
    ~MutexHold() { release(); }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

    bool held() const { return held_; }
    // Gives the mutex back before the scope ends.
    void release() {
        if (held_) DosReleaseMutexSem(mutex_);
        held_ = false;
    }

  private:
    HMTX mutex_;
    bool held_ = false;
};

}  // namespace zentravo
