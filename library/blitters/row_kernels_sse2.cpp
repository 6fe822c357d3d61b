// Row kernels with SSE2, which every x86-64 processor has: the colour conversions of 4-byte
// and "R565" pixels, four or eight pixels per step, and the palette look-up.
#include <emmintrin.h>

#include "blitters/row_kernel_driver.h"
#include "blitters/row_kernels.h"

namespace zentravo {

namespace blit {
namespace {

__m128i mask(int v) {
    return _mm_set1_epi32(v);
}

// Frame pixels 0, 2, 4 and 6 of the eight in a and b.
__m128i evenOf(__m128i a, __m128i b) {
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}

// The 4-byte conversions, four pixels in 32-bit lanes.
struct Copy {
    __m128i operator()(__m128i v) const { return v; }
};
struct Swap {
    __m128i operator()(__m128i v) const {
        const __m128i g = _mm_and_si128(v, mask(0xFF00));
        const __m128i r = _mm_and_si128(_mm_slli_epi32(v, 16), mask(0xFF0000));
        const __m128i b = _mm_and_si128(_mm_srli_epi32(v, 16), mask(0xFF));
        return _mm_or_si128(_mm_or_si128(r, g), b);
    }
};
// "R565" words zero-extended in 32-bit lanes to red, green, blue (or blue, green, red), 0.
template <bool Reversed>
struct From565 {
    __m128i operator()(__m128i w) const {
        const __m128i g = _mm_and_si128(_mm_slli_epi32(w, 5), mask(0xFC00));
        const __m128i hi = Reversed ? _mm_slli_epi32(w, 8) : _mm_slli_epi32(w, 19);
        const __m128i lo = Reversed ? _mm_slli_epi32(w, 3) : _mm_srli_epi32(w, 8);
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(hi, mask(0xF80000)), g),
                            _mm_and_si128(lo, mask(0xF8)));
    }
};
// 4-byte pixels to "R565" words in 32-bit lanes; Reversed: blue is the first byte. One
// multiply-add moves red and blue into place together (red times 2^11, blue times 1, all
// three fields 3 bits high), where shifting them apart takes two more steps.
template <bool Reversed>
struct To565 {
    __m128i operator()(__m128i v) const {
        const __m128i redBlue = _mm_and_si128(v, mask(0x00F800F8));
        const __m128i weights = mask(Reversed ? 0x08000001 : 0x00010800);
        const __m128i g = _mm_srli_epi32(_mm_and_si128(v, mask(0xFC00)), 2);
        return _mm_srli_epi32(_mm_or_si128(_mm_madd_epi16(redBlue, weights), g), 3);
    }
};

// Eight 16-bit values from two vectors of values below 0x10000: SSE2 packs only with signed
// saturation, so each value is sign-extended from its low half first.
__m128i pack16(__m128i a, __m128i b) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                           _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

// 4-byte frame pixels onto 4-byte screen pixels.
template <class C>
void run32(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Run, 8, 4, 4>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        store128(out, C{}(load128(in)));
        store128(out + 16, C{}(load128(in + 16)));
    });
}
template <class C>
void half32(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Half, 4, 4, 4>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        store128(out, C{}(evenOf(load128(in), load128(in + 16))));
    });
}
template <class C>
void twice32(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Twice, 8, 4, 4>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        const __m128i c = C{}(load128(in));
        store128(out, _mm_unpacklo_epi32(c, c));
        store128(out + 16, _mm_unpackhi_epi32(c, c));
    });
}

// "R565" frame pixels onto 4-byte screen pixels.
template <bool Reversed>
void run565(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Run, 8, 2, 4>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        const __m128i w = load128(in);
        const __m128i zero = _mm_setzero_si128();
        store128(out, From565<Reversed>{}(_mm_unpacklo_epi16(w, zero)));
        store128(out + 16, From565<Reversed>{}(_mm_unpackhi_epi16(w, zero)));
    });
}
template <bool Reversed>
void half565(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Half, 4, 2, 4>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        store128(out, From565<Reversed>{}(_mm_and_si128(load128(in), mask(0xFFFF))));
    });
}
template <bool Reversed>
void twice565(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Twice, 8, 2, 4>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
        const __m128i c = From565<Reversed>{}(_mm_unpacklo_epi16(w, _mm_setzero_si128()));
        store128(out, _mm_unpacklo_epi32(c, c));
        store128(out + 16, _mm_unpackhi_epi32(c, c));
    });
}

// 4-byte frame pixels onto "R565" screen pixels.
template <bool Reversed>
void runTo565(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Run, 8, 4, 2>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        store128(out, pack16(To565<Reversed>{}(load128(in)), To565<Reversed>{}(load128(in + 16))));
    });
}
template <bool Reversed>
void halfTo565(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Half, 8, 4, 2>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        const __m128i a = To565<Reversed>{}(evenOf(load128(in), load128(in + 16)));
        const __m128i b = To565<Reversed>{}(evenOf(load128(in + 32), load128(in + 48)));
        store128(out, pack16(a, b));
    });
}
// Each word twice is one 32-bit lane holding the word in both halves.
template <bool Reversed>
void twiceTo565(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t*) {
    convertRow<Rule::Twice, 8, 4, 2>(s, d, n, [](const uint8_t* in, uint8_t* out) {
        const __m128i c = To565<Reversed>{}(load128(in));
        store128(out, _mm_or_si128(c, _mm_slli_epi32(c, 16)));
    });
}

// Palette entries of the four indices in bytes 0, Stride, 2 * Stride and 3 * Stride of
// word. SSE2 has no table look-up: each entry is loaded on its own, but straight into a vector
// register, so four pixels leave in one store where the scalar loop makes four; the indices
// come out of one 64-bit load instead of a load each.
template <int Stride>
__m128i lookUp4(const uint32_t* lut, uint64_t word) {
    auto entry = [&](int k) {
        return _mm_cvtsi32_si128(static_cast<int>(lut[(word >> (8 * Stride * k)) & 0xFF]));
    };
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(entry(0), entry(1)),
                              _mm_unpacklo_epi32(entry(2), entry(3)));
}
uint64_t load64(const uint8_t* p) {
    uint64_t v;
    __builtin_memcpy(&v, p, 8);
    return v;
}
void runLut(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t* lut) {
    convertRow<Rule::Run, 8, 1, 4>(s, d, n, [lut](const uint8_t* in, uint8_t* out) {
        const uint64_t indices = load64(in);
        store128(out, lookUp4<1>(lut, indices));
        store128(out + 16, lookUp4<1>(lut, indices >> 32));
    });
}
void halfLut(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t* lut) {
    convertRow<Rule::Half, 8, 1, 4>(s, d, n, [lut](const uint8_t* in, uint8_t* out) {
        store128(out, lookUp4<2>(lut, load64(in)));
        store128(out + 16, lookUp4<2>(lut, load64(in + 8)));
    });
}
void twiceLut(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t* lut) {
    convertRow<Rule::Twice, 8, 1, 4>(s, d, n, [lut](const uint8_t* in, uint8_t* out) {
        uint32_t indices;
        __builtin_memcpy(&indices, in, 4);
        const __m128i c = lookUp4<1>(lut, indices);
        store128(out, _mm_unpacklo_epi32(c, c));
        store128(out + 16, _mm_unpackhi_epi32(c, c));
    });
}

}  // namespace

const RowKernels kSse2Rows[kRowOps] = {
    /* None */ {nullptr, nullptr, nullptr},
    /* Copy32 */ {nullptr, half32<Copy>, twice32<Copy>},  // a run is a plain copy already
    /* Swap32 */ {run32<Swap>, half32<Swap>, twice32<Swap>},
    /* From565To32 */ {run565<false>, half565<false>, twice565<false>},
    /* From565To32B */ {run565<true>, half565<true>, twice565<true>},
    /* To565From32 */ {runTo565<false>, halfTo565<false>, twiceTo565<false>},
    /* To565From32B */ {runTo565<true>, halfTo565<true>, twiceTo565<true>},
    /* Lut8To32 */ {runLut, halfLut, twiceLut},
};

}  // namespace blit

}  // namespace zentravo
