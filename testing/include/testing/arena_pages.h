// Guarded test memory in the machine's shared arena, for code that takes 32-bit addresses.
#pragma once

#include <platform/dos.h>
#include <testing/guarded_memory.h>

namespace testing_support {

inline constexpr PageSource kArenaPages{
    [](size_t bytes) -> void* {
        void* block = nullptr;
        return DosAllocSharedMem(&block, nullptr, static_cast<ULONG>(bytes),
                                 PAG_COMMIT | PAG_READ | PAG_WRITE) == NO_ERROR
                   ? block
                   : nullptr;
    },
    [](void* block, size_t) { DosFreeMem(block); }};

}  // namespace testing_support
