// Sleeping on a change counter through the platform's futex waits.
#include "word_watcher.h"

#include "internal/wait.h"

namespace platform::presenter {

WordWatcher::WordWatcher(std::atomic<uint32_t>& word, std::function<void()> changed)
    : word_(word), changed_(std::move(changed)) {
    thread_ = std::thread([this] { run(); });
}

WordWatcher::~WordWatcher() {
    stop_.store(true);
    bumpAndWake(word_);  // a bumped counter only says "look again": harmless to other readers
    thread_.join();
}

void WordWatcher::run() {
    uint32_t seen = word_.load();
    while (!stop_.load()) {
        waitWord(word_, seen, Deadline{});
        if (stop_.load()) return;
        const uint32_t now = word_.load();
        if (now == seen) continue;  // a spurious wake-up
        seen = now;
        changed_();
    }
}

}  // namespace platform::presenter
