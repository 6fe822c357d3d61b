// How a client's frame buffer is described to MGL: its depth, bytes per pixel and the
// pixel-format record, from the attach request's depth word (the depth and its flags).
#pragma once

#include <platform/mgl.h>

#include <cstdint>

namespace kavrith {

// Largest frame side the server wraps; far above any frame a client draws, and small enough
// that width x height x 4 stays well inside 32 bits of bytes per line and of the arena.
inline constexpr int32_t kMaxBufferSide = 16384;

struct BufferFormat {
    bool supported = false;
    int32_t depth = 0;  // bits per pixel, without the flags
    int bytesPerPixel = 0;
    bool hasRecord = false;  // false for 8 bits: MGL gets a null record
    pixel_format_t record{};
};

// The description of a frame with this depth word (bufferDepth); not supported for any depth
// but 8, 15, 16, 24, 32, nor for a word with a reserved bit set.
BufferFormat bufferFormatFor(int32_t depthWord);
// Bytes the frame covers, or 0 when a side is not between 1 and kMaxBufferSide.
uint64_t bufferBytes(int32_t width, int32_t height, const BufferFormat& format);

}  // namespace kavrith
