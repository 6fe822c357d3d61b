// Row kernels with SSSE3: its byte shuffle swaps red and blue and clears the fourth byte of four
// pixels in one instruction, where SSE2 needs six. The other conversions gain nothing from it
// and are left to the SSE2 kernels.
#include <tmmintrin.h>

#include "blitters/row_kernel_driver.h"
#include "blitters/row_kernels.h"

namespace zentravo {

namespace blit {
namespace {

// Byte orders for _mm_shuffle_epi8: -1 clears the byte. "Twice" orders repeat each pixel.
__m128i swapOrder() {
    return _mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
}
__m128i swapTwiceLow() {
    return _mm_setr_epi8(2, 1, 0, -1, 2, 1, 0, -1, 6, 5, 4, -1, 6, 5, 4, -1);
}
__m128i swapTwiceHigh() {
    return _mm_setr_epi8(10, 9, 8, -1, 10, 9, 8, -1, 14, 13, 12, -1, 14, 13, 12, -1);
}

void runSwap(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Run, 8, 4, 4>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        store128(out, _mm_shuffle_epi8(load128(in), swapOrder()));
        store128(out + 16, _mm_shuffle_epi8(load128(in + 16), swapOrder()));
    });
}
void halfSwap(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Half, 4, 4, 4>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        const __m128 a = _mm_castsi128_ps(load128(in));
        const __m128 b = _mm_castsi128_ps(load128(in + 16));
        const __m128i even = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        store128(out, _mm_shuffle_epi8(even, swapOrder()));
    });
}
void twiceSwap(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Twice, 8, 4, 4>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        const __m128i v = load128(in);
        store128(out, _mm_shuffle_epi8(v, swapTwiceLow()));
        store128(out + 16, _mm_shuffle_epi8(v, swapTwiceHigh()));
    });
}

}  // namespace

const RowKernels kSsse3Rows[kRowOps] = {
    /* None */ {nullptr, nullptr, nullptr},
    /* Copy32 */ {nullptr, nullptr, nullptr},
    /* Swap32 */ {runSwap, halfSwap, twiceSwap},
    /* From565To32 */ {nullptr, nullptr, nullptr},
    /* From565To32B */ {nullptr, nullptr, nullptr},
    /* To565From32 */ {nullptr, nullptr, nullptr},
    /* To565From32B */ {nullptr, nullptr, nullptr},
    /* Lut8To32 */ {nullptr, nullptr, nullptr},
};

}  // namespace blit

}  // namespace zentravo
