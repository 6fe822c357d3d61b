// Changing the shown part of the frame and the 8-bit palette while the session runs.
#include <kavrith/protocol.h>
#include <platform/pm.h>

#include <atomic>
#include <cstring>

#include "link/link.h"
#include "session/client.h"
#include "session/frame_format.h"
#include "session/frame_palette.h"

namespace {

// Entry index of the palette as one 32-bit word (blue in the low byte), null for an index
// outside the table or without a session. Entries are 4-byte aligned in the packet.
uint32_t* paletteEntry(int32_t index) {
    if (index < 0 || index > 255 || !mglclient.packet) return nullptr;
    auto* packet = static_cast<Kavrith_packet*>(mglclient.packet.get());
    return reinterpret_cast<uint32_t*>(packet->state.palette + 4 * index);
}

}  // namespace

void copyFramePalette(BYTE (&out)[kPaletteBytes]) {
    for (int32_t i = 0; i < 256; ++i) {
        const uint32_t* entry = paletteEntry(i);
        const uint32_t word =
            entry ? std::atomic_ref(*const_cast<uint32_t*>(entry)).load(std::memory_order_relaxed)
                  : 0;
        std::memcpy(out + 4 * i, &word, 4);
    }
}

extern "C" void KVC_setViewPort(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t force) {
    const Viewport old = currentViewport();
    // Any 32-bit corners are taken: their differences are formed in 64 bits.
    const auto span = [](int32_t from, int32_t to) { return int64_t{to} - int64_t{from}; };
    const bool resized =
        span(x1, x2) != span(old.x1, old.x2) || span(y1, y2) != span(old.y1, old.y2);
    storeViewport(x1, y1, x2, y2, mglclient.frameWidth, mglclient.frameHeight);
    const HWND client = sharedLoad(mglclient.hwndClient);
    if (!resized) {
        WinPostMsg(client, WM_VRNENABLED, nullptr, nullptr);
        return;
    }
    const auto sx = static_cast<USHORT>(sharedLoad(xscale));
    const auto sy = static_cast<USHORT>(sharedLoad(yscale));
    WinPostMsg(client, WM_SET_SCALE, MPFROM2SHORT(sx, sy), nullptr);
    // A viewport larger than the mode, or force, calls for another full-screen mode.
    if (!sharedLoad(MGLup)) return;
    const Viewport now = currentViewport();
    if (now.x2 - now.x1 >= sharedLoad(mglclient.fsWidth) ||
        now.y2 - now.y1 >= sharedLoad(mglclient.fsHeight) || force) {
        if (sharedLoad(mglclient.fullScreenActive))
            Kavrith_reselectMode();
        else
            sharedStore(mglclient.reselectPending, 1);
    }
}

// The entry changes as one word (its spare byte kept), so the display thread never sees half
// of a colour.
extern "C" void KVC_setColor(int32_t index, int32_t red, int32_t green, int32_t blue) {
    uint32_t* entry = paletteEntry(index);
    if (!entry) return;
    const uint32_t colour = (static_cast<uint32_t>(red) & 0xFF) << 16 |
                            (static_cast<uint32_t>(green) & 0xFF) << 8 |
                            (static_cast<uint32_t>(blue) & 0xFF);
    std::atomic_ref word(*entry);
    uint32_t old = word.load(std::memory_order_relaxed);
    while (
        !word.compare_exchange_weak(old, (old & 0xFF000000u) | colour, std::memory_order_relaxed)) {
    }
    sharedStore(mglclient.paletteChanged, 1);
}

extern "C" void KVC_getColor(int32_t index, int32_t* red, int32_t* green, int32_t* blue) {
    uint32_t* entry = paletteEntry(index);
    if (!entry) return;
    const uint32_t word = std::atomic_ref(*entry).load(std::memory_order_relaxed);
    if (red) *red = static_cast<int32_t>(word >> 16 & 0xFF);
    if (green) *green = static_cast<int32_t>(word >> 8 & 0xFF);
    if (blue) *blue = static_cast<int32_t>(word & 0xFF);
}
