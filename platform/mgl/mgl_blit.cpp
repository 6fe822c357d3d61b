// MGL's blitter. The index arithmetic runs in 128 bits so that no rectangle, however large or
// far out, can overflow it; the pixels that survive clipping are gathered row by row (nearest
// neighbour, exact) and pixman converts them to the destination's format in one composite.
#include "mgl_blit.h"

#include <pixman.h>
#include <platform/dive.h>
#include <platform/fourcc.h>

#include <algorithm>
#include <cstring>

#include "internal/pixel_formats.h"
#include "internal/pixman_image.h"

namespace platform::mgl {
namespace {

using Wide = __int128;

// The source index that destination index i samples along one axis.
int64_t sampleOf(int64_t i, int64_t srcStart, int64_t srcLength, int64_t dstLength) {
    if (srcLength == dstLength) return srcStart + i;
    const Wide scaled = (Wide{2} * i + 1) * srcLength / (Wide{2} * dstLength);
    return srcStart + static_cast<int64_t>(scaled);
}

// First index in [lo, hi) whose sample is at least limit (samples grow with the index);
// hi when none.
int64_t firstSampleAtLeast(int64_t lo, int64_t hi, int64_t limit, int64_t srcStart,
                           int64_t srcLength, int64_t dstLength) {
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (sampleOf(mid, srcStart, srcLength, dstLength) >= limit)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The destination indices [first, last) along one axis that land inside the destination
// buffer and sample inside the source buffer.
struct Span {
    int64_t first = 0, last = 0;
};
Span clipAxis(int64_t srcStart, int64_t srcEnd, int64_t srcSize, int64_t dstStart, int64_t dstEnd,
              int64_t dstSize) {
    const int64_t srcLength = srcEnd - srcStart, dstLength = dstEnd - dstStart;
    if (srcLength <= 0 || dstLength <= 0) return {};
    // Indices relative to dstStart; 128-bit so that INT_MIN and INT_MAX corners stay exact.
    const int64_t lo = static_cast<int64_t>(std::max<Wide>(0, -Wide{dstStart}));
    const int64_t hi =
        static_cast<int64_t>(std::min<Wide>(dstLength, Wide{dstSize} - Wide{dstStart}));
    if (lo >= hi) return {};
    const int64_t first = firstSampleAtLeast(lo, hi, 0, srcStart, srcLength, dstLength);
    const int64_t last = firstSampleAtLeast(first, hi, srcSize, srcStart, srcLength, dstLength);
    return {first, last};
}

template <uint32_t Bytes>
void gatherRow(const uint8_t* srcRow, const int64_t* columns, int64_t count, uint8_t* out) {
    for (int64_t i = 0; i < count; ++i)
        std::memcpy(out + i * Bytes, srcRow + columns[i] * Bytes, Bytes);
}

void gather(uint32_t bytes, const uint8_t* srcRow, const int64_t* columns, int64_t count,
            bool contiguous, uint8_t* out) {
    if (contiguous) {
        std::memcpy(out, srcRow + columns[0] * bytes, static_cast<size_t>(count) * bytes);
        return;
    }
    switch (bytes) {
        case 1:
            return gatherRow<1>(srcRow, columns, count, out);
        case 2:
            return gatherRow<2>(srcRow, columns, count, out);
        case 3:
            return gatherRow<3>(srcRow, columns, count, out);
        default:
            return gatherRow<4>(srcRow, columns, count, out);
    }
}

bool aligned(const uint8_t* p, int64_t pitch) {
    return reinterpret_cast<uintptr_t>(p) % 4 == 0 && pitch % 4 == 0;
}

}  // namespace

bool canBlit(ULONG src, ULONG dst) {
    return canConvert(src, dst, kMglConversions);
}

BlitResult blit(const PixelBuffer& dst, const PixelBuffer& src, const Rect& s, const Rect& d,
                std::vector<uint8_t>& scratch) {
    if (!canBlit(src.fourcc, dst.fourcc)) return BlitResult::Unsupported;
    if (src.fourcc == FOURCC_LUT8 && dst.fourcc != FOURCC_LUT8 && !src.palette)
        return BlitResult::Unsupported;
    const Span cols = clipAxis(s.left, s.right, src.width, d.left, d.right, dst.width);
    const Span rows = clipAxis(s.top, s.bottom, src.height, d.top, d.bottom, dst.height);
    const int64_t width = cols.last - cols.first, height = rows.last - rows.first;
    if (width <= 0 || height <= 0) return BlitResult::Done;

    const int64_t sw = s.right - s.left, dw = d.right - d.left;
    const int64_t sh = s.bottom - s.top, dh = d.bottom - d.top;
    std::vector<int64_t> columns(static_cast<size_t>(width));
    for (int64_t i = 0; i < width; ++i) columns[i] = sampleOf(cols.first + i, s.left, sw, dw);
    const bool contiguous = sw == dw;
    const uint32_t sbpp = fourccBits(src.fourcc) / 8, dbpp = fourccBits(dst.fourcc) / 8;
    const int64_t dstX = d.left + cols.first, dstY = d.top + rows.first;

    // Same format: the gathered rows are the result.
    const bool sameFormat = src.fourcc == dst.fourcc;
    // Otherwise rows are gathered into scratch (32-bit aligned, as pixman wants) and converted.
    const int64_t stride = (width * sbpp + 3) / 4 * 4;
    if (!sameFormat) scratch.resize(static_cast<size_t>(stride * height));
    int64_t previous = -1;
    for (int64_t j = 0; j < height; ++j) {
        const int64_t srcRow = sampleOf(rows.first + j, s.top, sh, dh);
        uint8_t* out = sameFormat ? dst.pixels + (dstY + j) * dst.pitchBytes + dstX * dbpp
                                  : scratch.data() + j * stride;
        const int64_t outPitch = sameFormat ? dst.pitchBytes : stride;
        if (srcRow == previous)
            std::memcpy(out, out - outPitch, static_cast<size_t>(width) * sbpp);
        else
            gather(sbpp, src.pixels + srcRow * src.pitchBytes, columns.data(), width, contiguous,
                   out);
        previous = srcRow;
    }
    if (sameFormat) return BlitResult::Done;

    // Conversion: scratch (source format) to the destination, through an aligned copy when the
    // destination's rows are not on 32-bit boundaries.
    const bool indexOnly = dst.fourcc == FOURCC_LUT8;
    PixmanImage from{pixman_image_create_bits(
        pixmanFormat(src.fourcc, indexOnly), static_cast<int>(width), static_cast<int>(height),
        reinterpret_cast<uint32_t*>(scratch.data()), static_cast<int>(stride))};
    static thread_local pixman_indexed_t indexed;
    if (src.fourcc == FOURCC_LUT8 && !indexOnly) {
        indexed.color = 1;
        for (int i = 0; i < 256; ++i) indexed.rgba[i] = 0xFF000000u | src.palette[i];
        pixman_image_set_indexed(from.image, &indexed);
    }
    const bool direct = aligned(dst.pixels, dst.pitchBytes);
    std::vector<uint8_t> converted;
    const int64_t outStride = (width * dbpp + 3) / 4 * 4;
    PixmanImage to;
    int32_t toX = 0, toY = 0;
    if (direct) {
        to.image = pixman_image_create_bits(
            pixmanFormat(dst.fourcc, indexOnly), static_cast<int>(dst.width),
            static_cast<int>(dst.height), reinterpret_cast<uint32_t*>(dst.pixels),
            static_cast<int>(dst.pitchBytes));
        toX = static_cast<int32_t>(dstX);
        toY = static_cast<int32_t>(dstY);
    } else {
        converted.resize(static_cast<size_t>(outStride * height));
        to.image = pixman_image_create_bits(
            pixmanFormat(dst.fourcc, indexOnly), static_cast<int>(width), static_cast<int>(height),
            reinterpret_cast<uint32_t*>(converted.data()), static_cast<int>(outStride));
    }
    if (!from.image || !to.image) return BlitResult::Unsupported;
    pixman_image_composite32(PIXMAN_OP_SRC, from.image, nullptr, to.image, 0, 0, 0, 0, toX, toY,
                             static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!direct)
        for (int64_t j = 0; j < height; ++j)
            std::memcpy(dst.pixels + (dstY + j) * dst.pitchBytes + dstX * dbpp,
                        converted.data() + j * outStride, static_cast<size_t>(width) * dbpp);
    return BlitResult::Done;
}

}  // namespace platform::mgl
