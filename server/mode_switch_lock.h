// The lock that keeps mode work (KAVRITH_SET_MODE, KAVRITH_DESTROY_DISPLAY, KAVRITH_CLOSE)
// out of the time the server's session is in the background. The switch callback takes it when
// the session leaves and gives it back when the session returns, and MGL may make those two calls
// on different threads, so this is a binary semaphore that any thread may release, not a mutex
// owned by the thread that took it.
#pragma once

#include <condition_variable>
#include <mutex>

namespace kavrith {

class ModeSwitchLock {
  public:
    // Makes the lock usable and free (each KAVRITH_INIT creates it anew).
    void create();
    // Closes it: requests return at once and releases do nothing until the next create, as with
    // a closed semaphore handle; a request waiting on it is let go.
    void close();
    // Waits until the lock is free, then holds it. Returns at once when it is closed.
    void request();
    // Holds the lock if it is free now; false when it is held (or closed).
    bool tryRequest();
    // Frees the lock, whichever thread holds it; freeing a free lock changes nothing.
    void release();

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool created_ = false;
    bool held_ = false;
};

}  // namespace kavrith
