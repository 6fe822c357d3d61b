// Futex words for PM's waits that outlive the objects they belong to. DosKillThread wakes a
// killed thread by bumping the word it waits on, possibly just after the wait ended and its
// owner went away; words taken from this pool are never freed (only reused, where a late bump is
// a harmless spurious wake-up).
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::pm {

class WaitWord {
  public:
    WaitWord();
    ~WaitWord();
    WaitWord(const WaitWord&) = delete;
    WaitWord& operator=(const WaitWord&) = delete;
    std::atomic<uint32_t>& operator*() const { return *word_; }
    std::atomic<uint32_t>* operator->() const { return word_; }

  private:
    std::atomic<uint32_t>* word_;
};

}  // namespace platform::pm
