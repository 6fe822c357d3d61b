// Storage of the blit regions, their offset maps and the shared scan line.
#include "blitters/regions.h"

#include <platform/dos.h>

#include <cstdlib>

namespace zentravo {

BlitRegions blitRegions;

bool allocateLineBuffer(uint32_t bytes) {
    freeLineBuffer();
    if (bytes == 0) return false;
    auto* line = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (!line) return false;
    blitRegions.lineBuffer = line;
    blitRegions.lineBufferBytes = bytes;
    return true;
}

void freeLineBuffer() {
    std::free(blitRegions.lineBuffer);
    blitRegions.lineBuffer = nullptr;
    blitRegions.lineBufferBytes = 0;
}

bool allocateOffsetMaps(BlitRegion& region) {
    freeOffsetMaps(region);
    // Both maps share one arena block: the column map first, the row map after it.
    const ULONG xBytes = region.width * 8u + 8u;
    const ULONG yBytes = region.height * 4u + 4u;
    void* block = nullptr;
    if (DosAllocSharedMem(&block, nullptr, xBytes + yBytes, PAG_COMMIT | PAG_READ | PAG_WRITE))
        return false;
    auto* words = static_cast<int32_t*>(block);
    region.xOffsetMap = words;
    region.yOffsetMap = words + xBytes / 4;
    return true;
}

void freeOffsetMaps(BlitRegion& region) {
    if (region.xOffsetMap) DosFreeMem(region.xOffsetMap.get());
    region.xOffsetMap = nullptr;
    region.yOffsetMap = nullptr;
}

}  // namespace zentravo
