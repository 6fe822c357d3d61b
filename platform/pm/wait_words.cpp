// The pool behind WaitWord: a deque never shrinks, so every word keeps its address for good.
#include <deque>
#include <mutex>
#include <vector>

#include "internal/pm_wait_words.h"

namespace platform::pm {
namespace {

struct Pool {
    std::mutex lock;
    std::deque<std::atomic<uint32_t>> words;
    std::vector<std::atomic<uint32_t>*> free;
};

Pool& pool() {
    static Pool* p = new Pool;  // lives as long as the process
    return *p;
}

}  // namespace

WaitWord::WaitWord() {
    Pool& p = pool();
    std::lock_guard guard(p.lock);
    if (!p.free.empty()) {
        word_ = p.free.back();
        p.free.pop_back();
    } else {
        word_ = &p.words.emplace_back(0);
    }
}

WaitWord::~WaitWord() {
    Pool& p = pool();
    std::lock_guard guard(p.lock);
    p.free.push_back(word_);
}

}  // namespace platform::pm
