// The palette's one table.
#include "state/palette.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "state/client.h"

namespace zentravo {

namespace {

static_assert(std::endian::native == std::endian::little, "entries are copied out as bytes");

alignas(64) uint32_t entries[256] = {};

uint32_t load(int i) {
    return std::atomic_ref<uint32_t>(entries[i]).load(std::memory_order_relaxed);
}

}  // namespace

bool setPaletteEntry(int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
    if (index < 0 || index > 255) return false;
    const uint32_t entry = blue | uint32_t{green} << 8 | uint32_t{red} << 16;
    std::atomic_ref<uint32_t>(entries[index]).store(entry, std::memory_order_relaxed);
    return true;
}

bool paletteEntry(int32_t index, uint32_t* entry) {
    if (index < 0 || index > 255) return false;
    *entry = load(index);
    return true;
}

void copyPalette(uint8_t (&out)[kPaletteBytes]) {
    for (int i = 0; i < 256; ++i) {
        const uint32_t entry = load(i);
        std::memcpy(out + 4 * i, &entry, 4);  // little-endian: blue, green, red, spare
    }
}

const uint8_t* livePalette() {
    return reinterpret_cast<const uint8_t*>(entries);
}

void clearPalette() {
    for (uint32_t& entry : entries) std::atomic_ref<uint32_t>(entry).store(0);
}

bool takePaletteChange() {
    return std::atomic_ref<uint32_t>(mglclient.paletteChanged).exchange(0) != 0;
}

}  // namespace zentravo
