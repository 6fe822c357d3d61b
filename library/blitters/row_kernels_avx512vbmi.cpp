// Row kernels with AVX-512 (F, BW and VBMI), used only when the processor reports all three:
// the palette look-up, 64 pixels per step. VBMI's two-table byte permute looks up 128 bytes at
// once, so the look-up reads the palette's three byte planes (prepared with it, four registers
// each): every plane is two permutes and a blend by the index's top bit, and unpacking the
// planes gives the 32-bit pixels. That is about 0.4 instructions a pixel against a load, a store
// and two shifts for each pixel one at a time. Masked loads and stores do a row's last, partial
// block in place.
#include <immintrin.h>

#include <algorithm>
#include <array>

#include "blitters/row_kernel_driver.h"
#include "blitters/row_kernels.h"

namespace blit {
namespace {

constexpr int kBlock = 64;  // pixels per step

// The first `bytes` bits set (none for 0 or less, all for 64 or more).
__mmask64 firstBytes(int32_t bytes) {
    if (bytes <= 0) return 0;
    return bytes >= 64 ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1;
}

// The order in which the indices must stand so that unpacking the planes (which works within
// each 128-bit lane) leaves the pixels in order: position 16L + 4k + i of the indices feeds
// output pixel 16k + 4L + i. The frame pixel each output pixel shows follows the rule.
template <Rule R>
constexpr std::array<uint8_t, 64> indexOrder() {
    std::array<uint8_t, 64> order{};
    for (int lane = 0; lane < 4; ++lane)
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 4; ++i)
                order[16 * lane + 4 * k + i] =
                    static_cast<uint8_t>(shownPixel<R>(16 * k + 4 * lane + i));
    return order;
}
template <Rule R>
alignas(64) constexpr std::array<uint8_t, 64> kOrder = indexOrder<R>();

// The 64 indices a block shows, in unpacking order, reading no more than `bytes` frame bytes
// (masked loads touch nothing past them). A halving block's indices come from 127 frame bytes,
// a doubling block's from 32.
template <Rule R>
__m512i indicesOf(const uint8_t* in, int32_t bytes) {
    const __m512i order = _mm512_load_si512(kOrder<R>.data());
    const __m512i first = _mm512_maskz_loadu_epi8(firstBytes(bytes), in);
    if constexpr (R == Rule::Half)
        return _mm512_permutex2var_epi8(first, order,
                                        _mm512_maskz_loadu_epi8(firstBytes(bytes - 64), in + 64));
    // Every index of the order is below 64: the two-table permute takes its first table only.
    // (It stands for the one-table permute, whose header form trips -Wmaybe-uninitialized.)
    return _mm512_permutex2var_epi8(first, order, first);
}

template <Rule R>
void lut8To32(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t* lut) {
    // 256 bytes a plane, four registers: 0-1 hold entries 0-127, 2-3 the rest.
    const auto& palette = *reinterpret_cast<const PreparedPalette*>(lut);
    __m512i plane[3][4];
    for (int b = 0; b < 3; ++b)
        for (int g = 0; g < 4; ++g) plane[b][g] = _mm512_load_si512(palette.planes[b] + 64 * g);
    // Converts the block at in to `pixels` (at most 64) screen pixels at out.
    auto block = [&plane](const uint8_t* in, uint8_t* out, int32_t pixels) {
        const __m512i index = indicesOf<R>(in, shownPixel<R>(pixels - 1) + 1);
        const __mmask64 high = _mm512_movepi8_mask(index);  // entries 128-255
        __m512i bytes[3];
        for (int b = 0; b < 3; ++b) {
            const __m512i low = _mm512_permutex2var_epi8(plane[b][0], index, plane[b][1]);
            const __m512i top = _mm512_permutex2var_epi8(plane[b][2], index, plane[b][3]);
            bytes[b] = _mm512_mask_blend_epi8(high, low, top);
        }
        const __m512i zero = _mm512_setzero_si512();
        const __m512i pairsLow = _mm512_unpacklo_epi8(bytes[0], bytes[1]);
        const __m512i pairsHigh = _mm512_unpackhi_epi8(bytes[0], bytes[1]);
        const __m512i thirdLow = _mm512_unpacklo_epi8(bytes[2], zero);
        const __m512i thirdHigh = _mm512_unpackhi_epi8(bytes[2], zero);
        const __m512i pixelsOut[4] = {_mm512_unpacklo_epi16(pairsLow, thirdLow),
                                      _mm512_unpackhi_epi16(pairsLow, thirdLow),
                                      _mm512_unpacklo_epi16(pairsHigh, thirdHigh),
                                      _mm512_unpackhi_epi16(pairsHigh, thirdHigh)};
        for (int k = 0; k < 4; ++k) {
            const int32_t left = std::clamp(pixels - 16 * k, 0, 16);
            const auto mask = static_cast<__mmask16>((1u << left) - 1);
            _mm512_mask_storeu_epi32(out + 64 * k, mask, pixelsOut[k]);
        }
    };
    int32_t i = 0;
    for (; i + kBlock <= n; i += kBlock) block(s + shownPixel<R>(i), d + 4 * i, kBlock);
    if (i < n) block(s + shownPixel<R>(i), d + 4 * i, n - i);
}

}  // namespace

const RowKernels kAvx512VbmiRows[kRowOps] = {
    /* None */ {nullptr, nullptr, nullptr},
    /* Copy32 */ {nullptr, nullptr, nullptr},
    /* Swap32 */ {nullptr, nullptr, nullptr},
    /* From565To32 */ {nullptr, nullptr, nullptr},
    /* From565To32B */ {nullptr, nullptr, nullptr},
    /* To565From32 */ {nullptr, nullptr, nullptr},
    /* To565From32B */ {nullptr, nullptr, nullptr},
    /* Lut8To32 */ {lut8To32<Rule::Run>, lut8To32<Rule::Half>, lut8To32<Rule::Twice>},
};

}  // namespace blit
