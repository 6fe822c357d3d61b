// A thread that sleeps on a machine word (a change counter) and calls back each time the word
// moves; the presenter uses it to be woken by screen, pointer and foreground changes without
// polling.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace platform::presenter {

class WordWatcher {
  public:
    WordWatcher(std::atomic<uint32_t>& word, std::function<void()> changed);
    // Stops the thread: bumps the word so the sleeping watcher wakes, then joins it.
    ~WordWatcher();
    WordWatcher(const WordWatcher&) = delete;
    WordWatcher& operator=(const WordWatcher&) = delete;

  private:
    void run();

    std::atomic<uint32_t>& word_;
    std::function<void()> changed_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace platform::presenter
