// How each direct blitter reads a frame pixel and writes a screen pixel. One policy per
// routine: its bytes per pixel, one-pixel conversion (operator()), the conversion of a run of
// neighbouring pixels (run), and for 16-bit screens the "R565" word of a pixel (word).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "blitters/blit_context.h"
#include "blitters/row_kernels.h"

namespace zentravo {

namespace blit {

inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint16_t load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
inline void store16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}
inline void store24(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}

// One row's bytes. Rows are short (a few kilobytes) and copied hundreds of times a frame: an
// inline loop of 16-byte moves measured faster than a memcpy call per row.
inline void copyBytes(const uint8_t* s, uint8_t* d, size_t bytes) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 64 <= bytes; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
    }
#endif
    if (i < bytes) std::memcpy(d + i, s + i, bytes - i);
}

inline uint16_t pack565(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xFF) >> 3));
}

// A palette of 256 entries of blue, green, red and a fourth byte as little-endian words: blue
// in bits 0-7, green 8-15, red 16-23; all 0 without one. The client may change it on its own
// thread while a blit runs, so each entry is read atomically (the palette is 4-byte aligned).
inline void loadPalette(const uint8_t* palette, uint32_t (&out)[256]) {
    if (!palette) {
        std::memset(out, 0, sizeof out);
        return;
    }
    auto* entries = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(palette));
    for (int i = 0; i < 256; ++i)
        out[i] = std::atomic_ref<uint32_t>(entries[i]).load(std::memory_order_relaxed) & 0xFFFFFF;
}

// Swaps the first and third byte of a little-endian word and clears the fourth.
inline uint32_t swapRB(uint32_t v) {
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// Base for policies that convert pixel by pixel; run() walks neighbouring pixels.
template <class Self, int SrcBytes, int DstBytes>
struct PixelPolicy {
    static constexpr int kSrcBytes = SrcBytes;
    static constexpr int kDstBytes = DstBytes;
    static constexpr bool kNeedsScreenColours = false;  // reads the screen's nearest-entry table
    static constexpr bool kCopiesPairs = false;   // a 16-bit pair is two source words as they are
    static constexpr RowOp kRowOp = RowOp::None;  // the vector kernels' name for the conversion

    const uint32_t* lut() const { return nullptr; }  // the table a look-up kernel reads

    // The frame and the screen (or linebuffer) never overlap.
    void run(const uint8_t* __restrict s, uint8_t* __restrict d, int32_t n) const {
        const auto& self = static_cast<const Self&>(*this);
        for (int32_t i = 0; i < n; ++i) self(s + i * SrcBytes, d + i * DstBytes);
    }
    // Each frame pixel on two neighbouring screen pixels (a 2:1 enlargement).
    void runDouble(const uint8_t* __restrict s, uint8_t* __restrict d, int32_t n) const {
        const auto& self = static_cast<const Self&>(*this);
        for (int32_t i = 0; i < n / 2; ++i) {
            self(s + i * SrcBytes, d + 2 * i * DstBytes);
            self(s + i * SrcBytes, d + (2 * i + 1) * DstBytes);
        }
        if (n & 1) self(s + n / 2 * SrcBytes, d + (n - 1) * DstBytes);
    }
    // Every second frame pixel (a 1:2 reduction).
    void runHalf(const uint8_t* __restrict s, uint8_t* __restrict d, int32_t n) const {
        const auto& self = static_cast<const Self&>(*this);
        for (int32_t i = 0; i < n; ++i) self(s + 2 * i * SrcBytes, d + i * DstBytes);
    }
};

// Same format on both sides: bytes are copied.
template <int Bytes>
struct CopyPixels : PixelPolicy<CopyPixels<Bytes>, Bytes, Bytes> {
    static constexpr bool kCopiesPairs = Bytes == 2;
    static constexpr RowOp kRowOp = Bytes == 4 ? RowOp::Copy32 : RowOp::None;
    void operator()(const uint8_t* s, uint8_t* d) const {
        if constexpr (Bytes == 1) d[0] = s[0];
        if constexpr (Bytes == 2) std::memcpy(d, s, 2);
        if constexpr (Bytes == 3) std::memcpy(d, s, 3);
        if constexpr (Bytes == 4) std::memcpy(d, s, 4);
    }
    uint16_t word(const uint8_t* s) const { return load16(s); }
    void run(const uint8_t* s, uint8_t* d, int32_t n) const {
        copyBytes(s, d, static_cast<size_t>(n) * Bytes);
    }
};

// Frames of 16, 24 or 32 bits onto an 8-bit screen: the nearest entry of the screen's palette,
// looked up in the screen's table by the colour's top five bits a channel (red highest).
// BlueFirst: a 3- or 4-byte frame's bytes are blue, green, red. The look-ups set the pace: the
// runs work out the cells of eight pixels at once (with SSE2 for 2- and 4-byte frames) and
// look each up on its own.
template <int SrcBytes, bool BlueFirst>
struct NearestEntry : PixelPolicy<NearestEntry<SrcBytes, BlueFirst>, SrcBytes, 1> {
    static constexpr bool kNeedsScreenColours = true;
    const uint8_t* table;

    explicit NearestEntry(const BlitScreen& screen) : table(screen.nearest) {}
    static uint32_t cellOf(uint32_t v) {
        if constexpr (SrcBytes == 2)  // red 15-11, green 10-5 (its top five: 10-6), blue 4-0
            return ((v >> 1) & 0x7FE0) | (v & 0x1F);
        else if constexpr (BlueFirst)
            return ((v >> 9) & 0x7C00) | ((v >> 6) & 0x3E0) | ((v >> 3) & 0x1F);
        else
            return ((v << 7) & 0x7C00) | ((v >> 6) & 0x3E0) | ((v >> 19) & 0x1F);
    }
    static uint32_t cell(const uint8_t* s) {
        if constexpr (SrcBytes == 2) return cellOf(load16(s));
        if constexpr (SrcBytes == 4) return cellOf(load32(s));
        return cellOf(s[0] | uint32_t{s[1]} << 8 | uint32_t{s[2]} << 16);
    }
    void operator()(const uint8_t* s, uint8_t* d) const { d[0] = table[cell(s)]; }

    // The cells of the eight frame pixels Step apart from s on, four 16-bit cells in each word.
    // Reads no frame byte past the last of those pixels but one pixel's (with Step 2, the
    // pixel after the last).
    template <int Step>
    static void cells8(const uint8_t* s, uint64_t (&out)[2]) {
#if defined(__SSE2__)
        {
            auto lanes = [](const uint8_t* p) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            };
            // Four cells in 32-bit lanes from four 32-bit words of the frame.
            auto cells4 = [](__m128i v) {
                const __m128i m = _mm_set1_epi32(SrcBytes == 2 ? 0x7FE0 : 0x7C00);
                if constexpr (SrcBytes == 2)
                    return _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 1), m),
                                        _mm_and_si128(v, _mm_set1_epi32(0x1F)));
                const __m128i high = BlueFirst ? _mm_srli_epi32(v, 9) : _mm_slli_epi32(v, 7);
                const __m128i low = BlueFirst ? _mm_srli_epi32(v, 3) : _mm_srli_epi32(v, 19);
                return _mm_or_si128(
                    _mm_or_si128(_mm_and_si128(high, m),
                                 _mm_and_si128(_mm_srli_epi32(v, 6), _mm_set1_epi32(0x3E0))),
                    _mm_and_si128(low, _mm_set1_epi32(0x1F)));
            };
            __m128i keys;
            if constexpr (SrcBytes == 3) {
                // Each pixel as a 32-bit word whose fourth byte (the next pixel's first, which
                // no cell reads) is there; the last one's three bytes alone.
                auto word = [s](int k) { return static_cast<int>(load32(s + k * Step * 3)); };
                const int last = s[21 * Step] | s[21 * Step + 1] << 8 | s[21 * Step + 2] << 16;
                keys = _mm_packs_epi32(cells4(_mm_setr_epi32(word(0), word(1), word(2), word(3))),
                                       cells4(_mm_setr_epi32(word(4), word(5), word(6), last)));
            } else if constexpr (SrcBytes == 2 && Step == 1) {
                const __m128i w = lanes(s);  // every cell fits 16 bits: the same in 16-bit lanes
                keys = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(w, 1), _mm_set1_epi16(0x7FE0)),
                                    _mm_and_si128(w, _mm_set1_epi16(0x1F)));
            } else if constexpr (SrcBytes == 2) {  // the low word of each 32-bit lane
                keys =
                    _mm_packs_epi32(cells4(_mm_and_si128(lanes(s), _mm_set1_epi32(0xFFFF))),
                                    cells4(_mm_and_si128(lanes(s + 16), _mm_set1_epi32(0xFFFF))));
            } else if constexpr (Step == 1) {
                keys = _mm_packs_epi32(cells4(lanes(s)), cells4(lanes(s + 16)));
            } else {  // pixels 0, 2, 4 and 6 of each eight
                auto even = [&](const uint8_t* p) {
                    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(lanes(p)),
                                                           _mm_castsi128_ps(lanes(p + 16)),
                                                           _MM_SHUFFLE(2, 0, 2, 0)));
                };
                keys = _mm_packs_epi32(cells4(even(s)), cells4(even(s + 32)));
            }
            out[0] = static_cast<uint64_t>(_mm_cvtsi128_si64(keys));
            out[1] = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(keys, keys)));
        }
#else
        out[0] = out[1] = 0;
        for (int k = 0; k < 8; ++k)
            out[k / 4] |= uint64_t{cell(s + k * Step * SrcBytes)} << (16 * (k % 4));
#endif
    }
    // Entries of the eight cells, each written Times times from d on.
    template <int Times>
    void put8(const uint64_t (&cells)[2], uint8_t* d) const {
        for (int k = 0; k < 8; ++k) {
            const uint8_t entry = table[static_cast<uint16_t>(cells[k / 4] >> (16 * (k % 4)))];
            for (int t = 0; t < Times; ++t) d[Times * k + t] = entry;
        }
    }

    void run(const uint8_t* __restrict s, uint8_t* __restrict d, int32_t n) const {
        int32_t i = 0;
        for (uint64_t cells[2]; i + 8 <= n; i += 8) {
            cells8<1>(s + i * SrcBytes, cells);
            put8<1>(cells, d + i);
        }
        for (; i < n; ++i) (*this)(s + i * SrcBytes, d + i);
    }
    void runHalf(const uint8_t* __restrict s, uint8_t* __restrict d, int32_t n) const {
        int32_t i = 0;
        // A block reads the pixel after the last it shows: it must not be the row's last.
        for (uint64_t cells[2]; i + 8 < n; i += 8) {
            cells8<2>(s + 2 * i * SrcBytes, cells);
            put8<1>(cells, d + i);
        }
        for (; i < n; ++i) (*this)(s + 2 * i * SrcBytes, d + i);
    }
    void runDouble(const uint8_t* __restrict s, uint8_t* __restrict d, int32_t n) const {
        int32_t i = 0;
        for (uint64_t cells[2]; i + 16 <= n; i += 16) {
            cells8<1>(s + i / 2 * SrcBytes, cells);
            put8<2>(cells, d + i);
        }
        for (; i < n; ++i) (*this)(s + i / 2 * SrcBytes, d + i);
    }
};

// "LUT8" frames: the palette entry of each index, prepared once per blit in screen order.
template <int DstBytes, bool Reversed>
struct PaletteLookup : PixelPolicy<PaletteLookup<DstBytes, Reversed>, 1, DstBytes> {
    static constexpr RowOp kRowOp = DstBytes == 4 ? RowOp::Lut8To32 : RowOp::None;
    PreparedPalette prepared;

    explicit PaletteLookup(const uint8_t* palette) {
        uint32_t bgr[256];
        loadPalette(palette, bgr);
        for (int i = 0; i < 256; ++i) {
            const uint32_t v = bgr[i];
            if constexpr (DstBytes == 2)
                prepared.entries[i] = pack565((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
            else
                prepared.entries[i] = Reversed ? v : swapRB(v);
        }
        if constexpr (kRowOp == RowOp::Lut8To32) splitPalettePlanes(prepared);
    }
    void operator()(const uint8_t* s, uint8_t* d) const {
        const uint32_t v = prepared.entries[s[0]];
        if constexpr (DstBytes == 2) store16(d, static_cast<uint16_t>(v));
        if constexpr (DstBytes == 3) store24(d, v);
        if constexpr (DstBytes == 4) store32(d, v);
    }
    uint16_t word(const uint8_t* s) const { return static_cast<uint16_t>(prepared.entries[s[0]]); }
    const uint32_t* lut() const { return prepared.entries; }
};

// "R565" frames onto 24- and 32-bit screens: red, green and blue keep their top bits.
template <int DstBytes, bool Reversed>
struct From565 : PixelPolicy<From565<DstBytes, Reversed>, 2, DstBytes> {
    static constexpr RowOp kRowOp = DstBytes != 4 ? RowOp::None
                                    : Reversed    ? RowOp::From565To32B
                                                  : RowOp::From565To32;
    static uint32_t convert(uint32_t w) {
        const uint32_t r = (w >> 8) & 0xF8;
        const uint32_t g = (w >> 3) & 0xFC;
        const uint32_t b = (w & 0x1F) << 3;
        return Reversed ? (b | g << 8 | r << 16) : (r | g << 8 | b << 16);
    }
    void operator()(const uint8_t* s, uint8_t* d) const {
        const uint32_t v = convert(load16(s));
        if constexpr (DstBytes == 3) store24(d, v);
        if constexpr (DstBytes == 4) store32(d, v);
    }
};

// 3- and 4-byte frames onto 16-bit screens. Reversed: the frame's bytes are blue, green, red.
template <int SrcBytes, bool Reversed>
struct To565 : PixelPolicy<To565<SrcBytes, Reversed>, SrcBytes, 2> {
    static constexpr RowOp kRowOp = SrcBytes != 4 ? RowOp::None
                                    : Reversed    ? RowOp::To565From32B
                                                  : RowOp::To565From32;
    uint16_t word(const uint8_t* s) const {
        if constexpr (SrcBytes == 4) {
            // pack565 on the little-endian word, in 32-bit lanes that vectorise.
            const uint32_t v = load32(s);
            if constexpr (Reversed)
                return static_cast<uint16_t>(((v >> 8) & 0xF800) | ((v >> 5) & 0x07E0) |
                                             ((v >> 3) & 0x1F));
            else
                return static_cast<uint16_t>(((v << 8) & 0xF800) | ((v >> 5) & 0x07E0) |
                                             ((v >> 19) & 0x1F));
        } else {
            return Reversed ? pack565(s[2], s[1], s[0]) : pack565(s[0], s[1], s[2]);
        }
    }
    void operator()(const uint8_t* s, uint8_t* d) const { store16(d, word(s)); }
};

// 3- and 4-byte frames onto 3- and 4-byte screens other than a plain copy: the three colour
// bytes in the same or reversed order, a fourth screen byte 0.
template <int SrcBytes, int DstBytes, bool Reversed>
struct Bytes3 : PixelPolicy<Bytes3<SrcBytes, DstBytes, Reversed>, SrcBytes, DstBytes> {
    static constexpr RowOp kRowOp =
        SrcBytes == 4 && DstBytes == 4 && Reversed ? RowOp::Swap32 : RowOp::None;
    static uint32_t read(const uint8_t* s) {
        if constexpr (SrcBytes == 4)
            return load32(s) & 0xFFFFFF;
        else
            return s[0] | static_cast<uint32_t>(s[1]) << 8 | static_cast<uint32_t>(s[2]) << 16;
    }
    void operator()(const uint8_t* s, uint8_t* d) const {
        uint32_t v = read(s);
        if constexpr (Reversed) v = swapRB(v);
        if constexpr (DstBytes == 3) store24(d, v);
        if constexpr (DstBytes == 4) store32(d, v);
    }
};

}  // namespace blit

}  // namespace zentravo
