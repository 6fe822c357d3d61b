// Image buffers: numbers that name pixel memory for DiveBlitImage. The memory stays the
// caller's; only when the caller gives none does DIVE allocate (and later free) its own.
#include <platform/dive.h>

#include <algorithm>

#include "dive_blit.h"
#include "dive_instances.h"
#include "internal/pixel_formats.h"

using namespace platform;
using namespace platform::dive;

namespace {

// Turns a caller's description of pixel memory into a numbered entry in the instance's list, which
// DiveBlitImage later searches by that number. Both calls reach the list through InstanceGuard, so
// they hold the instance's lock until they return. This limit applies to the buffers an instance
// holds at one time, so freeing one makes room for another.
inline constexpr size_t kMaxBuffers = 256;

}  // namespace

extern "C" {

APIRET DiveAllocImageBuffer(HDIVE dive, PULONG bufferNumber, FOURCC format, ULONG width,
                            ULONG height, ULONG lineBytes, BYTE* image) {
    InstanceGuard in(dive);
    if (!in) return ERROR_INVALID_HANDLE;
    if (!bufferNumber) return ERROR_INVALID_PARAMETER;
    const uint32_t bits = formatBits(format);
    if (!bits) return ERROR_NOT_SUPPORTED;
    if (width == 0 || height == 0 || width > kMaxBlitSide || height > kMaxBlitSide)
        return ERROR_INVALID_PARAMETER;
    // The side limit checked above keeps this product small. A row of 101 pixels at 16 bits takes
    // 202 bytes, and a smaller nonzero lineBytes is refused because rows would overlap.
    const ULONG rowBytes = width * (bits / 8);
    if (lineBytes == 0) lineBytes = rowBytes;  // 0 asks for rows packed without padding
    if (lineBytes < rowBytes) return ERROR_INVALID_PARAMETER;
    if (in->buffers.size() >= kMaxBuffers) return ERROR_NOT_ENOUGH_MEMORY;

    ImageBuffer buffer;
    buffer.fourcc = format;
    buffer.width = width;
    buffer.height = height;
    buffer.lineBytes = lineBytes;
    if (image) {
        buffer.pixels = image;
    } else {
        // The trailing parentheses zero the memory, and nothrow turns a failed allocation into an
        // error code.
        buffer.owned.reset(new (std::nothrow) uint8_t[static_cast<size_t>(lineBytes) * height]());
        if (!buffer.owned) return ERROR_NOT_ENOUGH_MEMORY;
        buffer.pixels = buffer.owned.get();
    }
    // A number is taken only after the checks and the allocation have succeeded, so refused
    // requests use none up.
    buffer.number = in->nextBufferNumber++;
    if (in->nextBufferNumber == 0) in->nextBufferNumber = 1;  // 0 names the screen
    *bufferNumber = buffer.number;
    in->buffers.push_back(std::move(buffer));
    return NO_ERROR;
}

APIRET DiveFreeImageBuffer(HDIVE dive, ULONG bufferNumber) {
    InstanceGuard in(dive);
    if (!in) return ERROR_INVALID_HANDLE;
    auto& buffers = in->buffers;
    auto it = std::find_if(buffers.begin(), buffers.end(),
                           [&](const ImageBuffer& b) { return b.number == bufferNumber; });
    if (bufferNumber == DIVE_BUFFER_SCREEN || it == buffers.end()) return ERROR_INVALID_PARAMETER;
    // Erasing the entry also frees pixels that DIVE allocated, through owned; a caller's memory is
    // left alone.
    buffers.erase(it);
    return NO_ERROR;
}

}  // extern "C"
