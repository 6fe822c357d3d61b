// What a test records from callbacks that may run on any thread: entries in the order they
// came, read back as copies, and the thread that added the last one.
#pragma once

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

template <typename Entry>
class Recorder {
  public:
    void add(const Entry& entry) {
        std::lock_guard guard(lock_);
        log_.push_back(entry);
        lastThread_ = std::this_thread::get_id();
    }
    // Everything recorded since the last clear or take.
    std::vector<Entry> all() const {
        std::lock_guard guard(lock_);
        return log_;
    }
    // The entries that keep(entry) accepts, in order.
    template <typename Keep>
    std::vector<Entry> where(Keep keep) const {
        std::vector<Entry> out;
        for (const Entry& entry : all())
            if (keep(entry)) out.push_back(entry);
        return out;
    }
    // Everything recorded so far, leaving the record empty.
    std::vector<Entry> take() {
        std::lock_guard guard(lock_);
        return std::exchange(log_, {});
    }
    void clear() {
        std::lock_guard guard(lock_);
        log_.clear();
    }
    std::thread::id lastThread() const {
        std::lock_guard guard(lock_);
        return lastThread_;
    }

  private:
    mutable std::mutex lock_;
    std::vector<Entry> log_;
    std::thread::id lastThread_;
};

}  // namespace testing_support
