// The clipboard as the machine keeps it (DisplayState), and the layout of a bitmap in the shared
// arena. Internal to the platform library.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform {

// Guarded by the machine lock, except seq, which readers watch.
struct ClipboardState {
    uint32_t openerPid;         // the process and thread that have it open; 0: closed
    uint32_t openerThread;      // (the host's thread id)
    uint32_t owner;             // the owner window, NULLHANDLE for none
    uint32_t bitmap;            // the bitmap's block in the arena, 0 for none
    std::atomic<uint32_t> seq;  // bumped (and woken) whenever the bitmap changes
};

// A bitmap's block in the arena: this header, then the rows, bottom row first, each width
// pixels of blue, green, red bytes padded to rowBytes (a multiple of 4).
inline constexpr uint32_t kBitmapMagic = 0x5A424D50;  // "ZBMP"
struct BitmapBlock {
    uint32_t magic;
    uint32_t width;
    uint32_t height;
    uint32_t rowBytes;
};
static_assert(sizeof(BitmapBlock) % 4 == 0);

inline uint8_t* bitmapPixels(BitmapBlock* b) {
    return reinterpret_cast<uint8_t*>(b) + sizeof(BitmapBlock);
}

}  // namespace platform
