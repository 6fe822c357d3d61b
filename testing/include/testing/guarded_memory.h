// Test memory with inaccessible pages on both sides, so a read or write past either end of a
// buffer faults at once instead of going unnoticed.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

class GuardedMemory {
  public:
    // bytes usable bytes; with endAtGuard the block ends exactly where the upper guard begins,
    // otherwise it starts exactly where the lower guard ends. offset moves the start by that
    // many bytes further into the block (for misaligned starts).
    GuardedMemory(size_t bytes, bool endAtGuard, size_t offset = 0) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t total = bytes + offset;
        dataPages_ = (total + page_ - 1) / page_;
        mapping_ =
            static_cast<uint8_t*>(mmap(nullptr, (dataPages_ + 2) * page_, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(mapping_, page_, PROT_NONE);
        mprotect(mapping_ + (dataPages_ + 1) * page_, page_, PROT_NONE);
        uint8_t* first = mapping_ + page_;
        data_ = endAtGuard ? first + dataPages_ * page_ - bytes : first + offset;
    }
    ~GuardedMemory() { munmap(mapping_, (dataPages_ + 2) * page_); }
    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;

    uint8_t* data() const { return data_; }

  private:
    size_t page_ = 0;
    size_t dataPages_ = 0;
    uint8_t* mapping_ = nullptr;
    uint8_t* data_ = nullptr;
};
