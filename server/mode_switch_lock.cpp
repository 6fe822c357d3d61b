// The binary semaphore that holds mode work back while the session is in the background.
#include "mode_switch_lock.h"

namespace kavrith {

void ModeSwitchLock::create() {
    std::lock_guard guard(lock_);
    created_ = true;
    held_ = false;
    changed_.notify_all();
}

void ModeSwitchLock::close() {
    std::lock_guard guard(lock_);
    created_ = false;
    held_ = false;
    changed_.notify_all();
}

void ModeSwitchLock::request() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return !created_ || !held_; });
    if (created_) held_ = true;
}

bool ModeSwitchLock::tryRequest() {
    std::lock_guard guard(lock_);
    if (!created_ || held_) return false;
    held_ = true;
    return true;
}

void ModeSwitchLock::release() {
    std::lock_guard guard(lock_);
    held_ = false;
    changed_.notify_all();
}

}  // namespace kavrith
