// Row kernels with AVX2, used only when the processor reports it: the SSE2 kernels' conversions
// eight or sixteen pixels per step. 256-bit packs and
// unpacks work within each 128-bit half, so results that cross halves are put back in order
// with a permute.
#include <immintrin.h>

#include "blitters/row_kernel_driver.h"
#include "blitters/row_kernels.h"

namespace zentravo {

namespace blit {
namespace {

__m256i load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
void store(uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
__m256i mask(int v) {
    return _mm256_set1_epi32(v);
}

// Frame pixels 0, 2, ..., 14 of the sixteen in a and b, in order.
__m256i evenOf(__m256i a, __m256i b) {
    const __m256 e =
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0));
    return _mm256_permute4x64_epi64(_mm256_castps_si256(e), _MM_SHUFFLE(3, 1, 2, 0));
}

// Eight 32-bit values each written twice, as sixteen values from out on.
void storeTwice(uint8_t* out, __m256i c) {
    const __m256i lo = _mm256_unpacklo_epi32(c, c);
    const __m256i hi = _mm256_unpackhi_epi32(c, c);
    store(out, _mm256_permute2x128_si256(lo, hi, 0x20));
    store(out + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
}

// Sixteen 16-bit values from two vectors of values below 0x10000, in order.
__m256i pack16(__m256i a, __m256i b) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), _MM_SHUFFLE(3, 1, 2, 0));
}

// The conversions, eight pixels in 32-bit lanes, as in the SSE2 kernels.
struct Copy {
    __m256i operator()(__m256i v) const { return v; }
};
struct Swap {
    __m256i operator()(__m256i v) const {
        const __m256i order =
            _mm256_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1, 2, 1, 0, -1, 6,
                             5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
        return _mm256_shuffle_epi8(v, order);
    }
};
template <bool Reversed>
struct From565 {
    __m256i operator()(__m256i w) const {
        const __m256i g = _mm256_and_si256(_mm256_slli_epi32(w, 5), mask(0xFC00));
        const __m256i hi = Reversed ? _mm256_slli_epi32(w, 8) : _mm256_slli_epi32(w, 19);
        const __m256i lo = Reversed ? _mm256_slli_epi32(w, 3) : _mm256_srli_epi32(w, 8);
        return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(hi, mask(0xF80000)), g),
                               _mm256_and_si256(lo, mask(0xF8)));
    }
};
// As the SSE2 kernels' To565: red and blue moved by one multiply-add.
template <bool Reversed>
struct To565 {
    __m256i operator()(__m256i v) const {
        const __m256i redBlue = _mm256_and_si256(v, mask(0x00F800F8));
        const __m256i weights = mask(Reversed ? 0x08000001 : 0x00010800);
        const __m256i g = _mm256_srli_epi32(_mm256_and_si256(v, mask(0xFC00)), 2);
        return _mm256_srli_epi32(_mm256_or_si256(_mm256_madd_epi16(redBlue, weights), g), 3);
    }
};

// 4-byte frame pixels onto 4-byte screen pixels.
template <class C>
void run32(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Run, 16, 4, 4>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        store(out, C{}(load(in)));
        store(out + 32, C{}(load(in + 32)));
    });
}
template <class C>
void half32(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Half, 8, 4, 4>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        store(out, C{}(evenOf(load(in), load(in + 32))));
    });
}
template <class C>
void twice32(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Twice, 16, 4, 4>(
        s, d, n, [](const uint8_t* in, uint8_t* out) { storeTwice(out, C{}(load(in))); });
}

// "R565" frame pixels onto 4-byte screen pixels.
template <bool Reversed>
void run565(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Run, 16, 2, 4>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        store(out, From565<Reversed>{}(_mm256_cvtepu16_epi32(load128(in))));
        store(out + 32, From565<Reversed>{}(_mm256_cvtepu16_epi32(load128(in + 16))));
    });
}
template <bool Reversed>
void half565(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Half, 8, 2, 4>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        store(out, From565<Reversed>{}(_mm256_and_si256(load(in), mask(0xFFFF))));
    });
}
template <bool Reversed>
void twice565(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Twice, 16, 2, 4>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        storeTwice(out, From565<Reversed>{}(_mm256_cvtepu16_epi32(load128(in))));
    });
}

// 4-byte frame pixels onto "R565" screen pixels.
template <bool Reversed>
void runTo565(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Run, 16, 4, 2>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        store(out, pack16(To565<Reversed>{}(load(in)), To565<Reversed>{}(load(in + 32))));
    });
}
template <bool Reversed>
void halfTo565(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Half, 16, 4, 2>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        const __m256i a = To565<Reversed>{}(evenOf(load(in), load(in + 32)));
        const __m256i b = To565<Reversed>{}(evenOf(load(in + 64), load(in + 96)));
        store(out, pack16(a, b));
    });
}
// Each word twice is one 32-bit lane holding the word in both halves.
template <bool Reversed>
void twiceTo565(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Twice, 16, 4, 2>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        const __m256i c = To565<Reversed>{}(load(in));
        store(out, _mm256_or_si256(c, _mm256_slli_epi32(c, 16)));
    });
}

}  // namespace

const RowKernels kAvx2Rows[kRowOps] = {
    /* None */ {nullptr, nullptr, nullptr},
    /* Copy32 */ {nullptr, half32<Copy>, twice32<Copy>},  // a run is a plain copy already
    /* Swap32 */ {run32<Swap>, half32<Swap>, twice32<Swap>},
    /* From565To32 */ {run565<false>, half565<false>, twice565<false>},
    /* From565To32B */ {run565<true>, half565<true>, twice565<true>},
    /* To565From32 */ {runTo565<false>, halfTo565<false>, twiceTo565<false>},
    /* To565From32B */ {runTo565<true>, halfTo565<true>, twiceTo565<true>},
    /* Lut8To32 */ {nullptr, nullptr, nullptr},  // a gather measured slower than SSE2
};

}  // namespace blit

}  // namespace zentravo
