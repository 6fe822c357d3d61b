// Row kernels with AVX-512 (F, BW and VBMI), used only when the processor reports all three.
// 4-byte pixels to "R565": the AVX2 conversion at 512 bits, narrowed to words by the store.
// The palette look-up, 64 pixels per step. VBMI's two-table byte permute looks up 128 bytes at
// once, so the look-up reads the palette's three byte planes (prepared with it, four registers
// each): every plane is two permutes and a blend by the index's top bit, and unpacking the
// planes gives the 32-bit pixels. That is about 0.4 instructions a pixel against a load, a store
// and two shifts for each pixel one at a time. Masked loads and stores do a row's last, partial
// block in place.
#include <immintrin.h>

#include <array>

#include "blitters/row_kernel_driver.h"
#include "blitters/row_kernels.h"

namespace zentravo {

namespace blit {
namespace {

constexpr int kBlock = 64;  // pixels per step

// Converts a row block by block: block(in, out, pixels) writes `pixels` (at most K) screen
// pixels from the frame pixels the rule shows from in on, reading and writing nothing past
// them (masked loads and stores), so the last, partial block is done in place too.
template <Rule R, int K, int SB, int DB, class Block>
void maskedRow(const uint8_t* s, uint8_t* d, int32_t n, const Block& block) {
    int32_t i = 0;
    for (; i + K <= n; i += K) block(s + shownPixel<R>(i) * SB, d + i * DB, K);
    if (i < n) block(s + shownPixel<R>(i) * SB, d + i * DB, n - i);
}

// The first `count` bits set (none for 0 or less, all for 16 or more).
__mmask16 firstOf16(int32_t count) {
    if (count <= 0) return 0;
    return count >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << count) - 1);
}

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
    return _mm512_permutexvar_epi8(order, first);
}

template <Rule R>
void lut8To32(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t* lut) {
    // 256 bytes a plane, four registers: 0-1 hold entries 0-127, 2-3 the rest.
    const auto& palette = *reinterpret_cast<const PreparedPalette*>(lut);
    __m512i plane[3][4];
    for (int b = 0; b < 3; ++b)
        for (int g = 0; g < 4; ++g) plane[b][g] = _mm512_load_si512(palette.planes[b] + 64 * g);
    maskedRow<R, kBlock, 1, 4>(s, d, n, [&plane](const uint8_t* in, uint8_t* out, int32_t pixels) {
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
        for (int k = 0; k < 4; ++k)
            _mm512_mask_storeu_epi32(out + 64 * k, firstOf16(pixels - 16 * k), pixelsOut[k]);
    });
}

// 4-byte pixels to "R565" as the AVX2 kernels do it (red and blue moved by one multiply-add),
// with the green bits merged by one ternary-logic operation.
template <bool Reversed>
__m512i to565(__m512i v) {
    const __m512i redBlue = _mm512_and_si512(v, _mm512_set1_epi32(0x00F800F8));
    const __m512i weights = _mm512_set1_epi32(Reversed ? 0x08000001 : 0x00010800);
    const __m512i moved = _mm512_madd_epi16(redBlue, weights);
    // moved | ((v >> 2) & 0x3F00)
    const __m512i all =
        _mm512_ternarylogic_epi32(moved, _mm512_srli_epi32(v, 2), _mm512_set1_epi32(0x3F00), 0xF8);
    return _mm512_srli_epi32(all, 3);
}

// The 16 frame pixels a block of 16 (32 when doubling) screen pixels shows, loading no more
// than `frame` pixels; a halving block takes the even ones of 31.
template <Rule R>
__m512i framePixelsOf(const uint8_t* in, int32_t frame) {
    const __m512i first = _mm512_maskz_loadu_epi32(firstOf16(frame), in);
    if constexpr (R != Rule::Half) return first;
    const __m512i even =
        _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i second = _mm512_maskz_loadu_epi32(firstOf16(frame - 16), in + 64);
    return _mm512_permutex2var_epi32(first, even, second);
}

template <Rule R, bool Reversed>
void to565From32(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    constexpr int K = R == Rule::Twice ? 32 : 16;
    maskedRow<R, K, 4, 2>(s, d, n, [](const uint8_t* in, uint8_t* out, int32_t pixels) {
        const __m512i words = to565<Reversed>(framePixelsOf<R>(in, shownPixel<R>(pixels - 1) + 1));
        if constexpr (R == Rule::Twice) {
            // Each word in both halves of its 32-bit lane.
            const __m512i both = _mm512_or_si512(words, _mm512_slli_epi32(words, 16));
            const __mmask32 mask =
                pixels >= 32 ? ~__mmask32{0} : static_cast<__mmask32>((1u << pixels) - 1);
            _mm512_mask_storeu_epi16(out, mask, both);
        } else {
            _mm512_mask_cvtepi32_storeu_epi16(out, firstOf16(pixels), words);
        }
    });
}

}  // namespace

const RowKernels kAvx512VbmiRows[kRowOps] = {
    /* None */ {nullptr, nullptr, nullptr},
    /* Copy32 */ {nullptr, nullptr, nullptr},
    /* Swap32 */ {nullptr, nullptr, nullptr},
    /* From565To32 */ {nullptr, nullptr, nullptr},
    /* From565To32B */ {nullptr, nullptr, nullptr},
    /* To565From32 */
    {to565From32<Rule::Run, false>, to565From32<Rule::Half, false>,
     to565From32<Rule::Twice, false>},
    /* To565From32B */
    {to565From32<Rule::Run, true>, to565From32<Rule::Half, true>, to565From32<Rule::Twice, true>},
    /* Lut8To32 */ {lut8To32<Rule::Run>, lut8To32<Rule::Half>, lut8To32<Rule::Twice>},
};

}  // namespace blit

}  // namespace zentravo
