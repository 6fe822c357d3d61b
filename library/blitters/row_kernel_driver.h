// The row loop every vector kernel shares: whole blocks of pixels straight from the frame, then
// the last, partial block through scratch copies. Included only by the row_kernels_<set>.cpp
// files; everything here is in an unnamed namespace so that each instruction set's file keeps
// its own copy, compiled with its own target flags.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace zentravo {

namespace blit {
namespace {

// Unaligned 16-byte moves: rows and linebuffer start anywhere.
[[maybe_unused]] __m128i load128(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
[[maybe_unused]] void store128(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

enum class Rule { Run, Half, Twice };

// The frame pixel that screen pixel i of a row shows.
template <Rule R>
constexpr int32_t shownPixel(int32_t i) {
    return R == Rule::Run ? i : R == Rule::Half ? 2 * i : i / 2;
}

// Converts n screen pixels with block(s, d), which writes K screen pixels from the frame
// pixels the rule shows from s on (SB and DB bytes per pixel). A halving block loads one
// frame pixel past the last it shows, so only blocks that end before the row's last pixel are
// done in place; the rest is staged, so no load passes the last frame pixel the row shows (the
// frame may end right there) and no store passes pixel n.
template <Rule R, int K, int SB, int DB, class Block>
inline void convertRow(const uint8_t* s, uint8_t* d, int32_t n, const Block& block) {
    static_assert(K % 2 == 0, "a doubling block starts on an even pixel");
    constexpr int32_t blockPixels = R == Rule::Run ? K : R == Rule::Half ? 2 * K : K / 2;
    const int32_t inPlace = R == Rule::Half ? n - 1 : n;
    int32_t i = 0;
    for (; i + K <= inPlace; i += K) block(s + shownPixel<R>(i) * SB, d + i * DB);
    if (i >= n) return;
    const int32_t left = n - i;
    const int32_t shown = shownPixel<R>(left - 1) + 1;
    alignas(32) uint8_t in[blockPixels * SB] = {};
    alignas(32) uint8_t out[K * DB];
    __builtin_memcpy(in, s + shownPixel<R>(i) * SB, static_cast<uint32_t>(shown * SB));
    block(in, out);
    __builtin_memcpy(d + i * DB, out, static_cast<uint32_t>(left * DB));
}

}  // namespace
}  // namespace blit

}  // namespace zentravo
