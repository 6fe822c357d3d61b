// Pixel layouts of client frames.
#include "buffer_format.h"

#include <kavrith/protocol.h>

#include <utility>

namespace kavrith {
namespace {

// mask/position/adjust for red, green, blue and reserved, in MGL's record order.
constexpr pixel_format_t kRecord16{0x1F, 11, 0, 0x3F, 5, 0, 0x1F, 0, 0, 0, 0, 0};
// Depth 15 is two bytes per pixel, 5-5-5 with red at the top and the top bit unused: the 16-bit
// layout with one bit less of green, as the library lays out such frames.
constexpr pixel_format_t kRecord15{0x1F, 10, 0, 0x1F, 5, 0, 0x1F, 0, 0, 0, 0, 0};
constexpr pixel_format_t kRecord24{0xFF, 0, 0, 0xFF, 8, 0, 0xFF, 16, 0, 0, 0, 0};
constexpr pixel_format_t kRecord32{0xFF, 0, 0, 0xFF, 8, 0, 0xFF, 16, 0, 0xFF, 24, 0};

// KAVRITH_BUFFER_BGR: red and blue trade places ("BGR3", "BGR4" have blue in the lowest byte).
pixel_format_t withRedAndBlueExchanged(pixel_format_t record) {
    std::swap(record.redMask, record.blueMask);
    std::swap(record.redPos, record.bluePos);
    std::swap(record.redAdjust, record.blueAdjust);
    return record;
}

}  // namespace

BufferFormat bufferFormatFor(int32_t depthWord) {
    BufferFormat format;
    const auto word = static_cast<uint32_t>(depthWord);
    if (word & ~(KAVRITH_BUFFER_DEPTH | KAVRITH_BUFFER_BGR)) return format;
    const auto depth = static_cast<int32_t>(word & KAVRITH_BUFFER_DEPTH);
    switch (depth) {
        case 8:
            format = {true, depth, 1, false, {}};
            return format;  // palette indexes: no channels to exchange
        case 15:
            format = {true, depth, 2, true, kRecord15};
            break;
        case 16:
            format = {true, depth, 2, true, kRecord16};
            break;
        case 24:
            format = {true, depth, 3, true, kRecord24};
            break;
        case 32:
            format = {true, depth, 4, true, kRecord32};
            break;
        default:
            return format;
    }
    if (word & KAVRITH_BUFFER_BGR) format.record = withRedAndBlueExchanged(format.record);
    return format;
}

uint64_t bufferBytes(int32_t width, int32_t height, const BufferFormat& format) {
    if (width < 1 || height < 1 || width > kMaxBufferSide || height > kMaxBufferSide) return 0;
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
           static_cast<uint64_t>(format.bytesPerPixel);
}

}  // namespace kavrith
