// Test memory with inaccessible pages on both sides, so a read or write past either end of a
// buffer faults at once instead of going unnoticed, and optional canary bytes right around the
// buffer for writes that stay inside the pages.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace testing_support {

// Where a guarded block's pages come from: taken page-aligned, readable and writable (null
// when there are none), and given back whole.
struct PageSource {
    void* (*take)(size_t bytes);
    void (*give)(void* block, size_t bytes);
};

// Pages of a private mapping of this process.
inline constexpr PageSource kPrivatePages{[](size_t bytes) -> void* {
                                              void* block =
                                                  mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                                              return block == MAP_FAILED ? nullptr : block;
                                          },
                                          [](void* block, size_t bytes) { munmap(block, bytes); }};

// How a guarded buffer sits between its guards. Built in steps:
// GuardLayout().endAtGuard().margin(64).from(kArenaPages).
class GuardLayout {
  public:
    // Whether the buffer (and its trailing canaries) ends exactly where the upper guard
    // begins; otherwise it (and its leading canaries) starts right after the lower guard.
    GuardLayout& endAtGuard(bool yes = true) {
        endAtGuard_ = yes;
        return *this;
    }
    // A start that many bytes further in from the lower guard (for misaligned starts).
    GuardLayout& offset(size_t bytes) {
        offset_ = bytes;
        return *this;
    }
    // Canary bytes on each side of the buffer, inside the guards.
    GuardLayout& margin(size_t bytes) {
        margin_ = bytes;
        return *this;
    }
    GuardLayout& from(const PageSource& pages) {
        pages_ = &pages;
        return *this;
    }

  private:
    friend class GuardedMemory;
    bool endAtGuard_ = false;
    size_t offset_ = 0;
    size_t margin_ = 0;
    const PageSource* pages_ = &kPrivatePages;
};

class GuardedMemory {
  public:
    // bytes usable bytes laid out as the layout says. No pages at all ends the program: the
    // test could check nothing.
    explicit GuardedMemory(size_t bytes, const GuardLayout& layout = GuardLayout())
        : bytes_(bytes), margin_(layout.margin_), pages_(layout.pages_) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t inner = layout.offset_ + bytes + 2 * margin_;
        span_ = (inner + page_ - 1) / page_ * page_;
        if (span_ == 0) span_ = page_;
        block_ = static_cast<uint8_t*>(pages_->take(span_ + 2 * page_));
        if (!block_) {
            std::fprintf(stderr, "no pages for %zu guarded bytes\n", bytes);
            std::abort();
        }
        uint8_t* body = block_ + page_;
        data_ =
            layout.endAtGuard_ ? body + span_ - margin_ - bytes : body + layout.offset_ + margin_;
        for (size_t i = 0; i < margin_; ++i) {
            data_[-1 - static_cast<ptrdiff_t>(i)] = canary(i);
            data_[bytes + i] = canary(i + 7);
        }
        mprotect(block_, page_, PROT_NONE);
        mprotect(body + span_, page_, PROT_NONE);
    }
    ~GuardedMemory() {
        mprotect(block_, span_ + 2 * page_, PROT_READ | PROT_WRITE);
        pages_->give(block_, span_ + 2 * page_);
    }
    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return bytes_; }
    // Whether every canary byte still holds what was put there.
    bool canariesIntact() const {
        for (size_t i = 0; i < margin_; ++i)
            if (data_[-1 - static_cast<ptrdiff_t>(i)] != canary(i) ||
                data_[bytes_ + i] != canary(i + 7))
                return false;
        return true;
    }
    // Makes all the pages between the guards inaccessible too (for code that must not touch
    // the buffer at all).
    void protectAll() { mprotect(block_ + page_, span_, PROT_NONE); }

  private:
    static uint8_t canary(size_t i) { return static_cast<uint8_t>(0xA5 ^ (i * 29)); }

    size_t bytes_;
    size_t margin_;
    const PageSource* pages_;
    size_t page_ = 0;
    size_t span_ = 0;
    uint8_t* block_ = nullptr;
    uint8_t* data_ = nullptr;
};

}  // namespace testing_support
