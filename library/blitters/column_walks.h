// The two column walks of a direct blit: the plain walk (8-, 24- and 32-bit screens) and the
// pixel-pair walk (16-bit screens). Each converts one frame row into one screen row (or
// linebuffer) following the column map.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blitters/map_checks.h"
#include "blitters/offset_maps.h"
#include "blitters/pair_steps.h"
#include "blitters/pixel_conversions.h"
#include "blitters/row_kernels.h"

namespace zentravo {

namespace blit {

// A row whose column map follows a simple rule, converted by the fastest kernel this processor
// has for it, or by the policy's own loop (the reference the kernels are tested against).
// False for a map without a rule.
template <class Conv>
bool convertByRule(const Conv& conv, const RowKernels& k, Advances rule, const uint8_t* s,
                   uint8_t* t, int32_t n) {
    switch (rule) {
        case Advances::Identity:
            k.run ? k.run(s, t, n, conv.lut()) : conv.run(s, t, n);
            return true;
        case Advances::Half:
            k.half ? k.half(s, t, n, conv.lut()) : conv.runHalf(s, t, n);
            return true;
        case Advances::Double:
            k.twice ? k.twice(s, t, n, conv.lut()) : conv.runDouble(s, t, n);
            return true;
        case Advances::General:
            break;
    }
    return false;
}

// Plain column walk, unrolled by four: column j shows the source pixel reached after the
// advances of columns 0 .. j - 1.
template <class Conv>
struct PlainWalk {
    static constexpr int32_t lead = 0;
    const int32_t* map;
    int32_t cols;
    Advances rule;
    const RowKernels* kernels;

    void row(const Conv& conv, const uint8_t* s, uint8_t* t) const {
        constexpr int SB = Conv::kSrcBytes;
        constexpr int DB = Conv::kDstBytes;
        if (convertByRule(conv, *kernels, rule, s, t, cols)) return;
        const int32_t* m = map;
        int32_t j = 0;
        // The four offsets of a group are summed apart from the pointer, so the loads of a
        // group do not wait on one another.
        for (; j + 4 <= cols; j += 4, t += 4 * DB) {
            const ptrdiff_t o1 = m[j];
            const ptrdiff_t o2 = o1 + m[j + 1];
            const ptrdiff_t o3 = o2 + m[j + 2];
            conv(s, t);
            conv(s + o1 * SB, t + DB);
            conv(s + o2 * SB, t + 2 * DB);
            conv(s + o3 * SB, t + 3 * DB);
            s += (o3 + m[j + 3]) * SB;
        }
        for (; j < cols; ++j, t += DB) {
            conv(s, t);
            s += static_cast<ptrdiff_t>(m[j]) * SB;
        }
    }
};

// Pixel-pair walk onto 16-bit screens: one 32-bit store per entry whose halves both change
// (low half = left pixel), a 16-bit store for an entry that keeps one half.
template <class Conv>
struct PairWalk {
    const PairEntry* map;
    uint32_t end;
    int32_t lead;  // 1 when the rectangle starts on the right half of its first pair
    int32_t cols;
    Advances rule;  // how the written pixels lead .. lead + cols - 1 follow the frame
    const RowKernels* kernels;

    static uint32_t pair(uint32_t low, uint32_t high) { return (low & 0xFFFF) | high << 16; }

    void row(const Conv& conv, const uint8_t* s, uint8_t* t) const {
        constexpr int SB = Conv::kSrcBytes;
        // Maps with a rule leave the halves outside the rectangle alone by construction.
        if (convertByRule(conv, *kernels, rule, s, t + lead * 2, cols)) return;
        uint32_t prev = 0;
        for (uint32_t e = 1; e < end; ++e, t += 4) {
            const PairEntry entry = map[e];
            uint32_t w;
            switch (entry.flags) {
                case PAIR_FIRST_NEXT | PAIR_SECOND_NEXT:
                    if constexpr (Conv::kCopiesPairs)
                        w = load32(s);
                    else
                        w = pair(conv.word(s), conv.word(s + SB));
                    s += 2 * SB;
                    break;
                case PAIR_FIRST_NEXT | PAIR_SECOND_REPEAT:
                    w = conv.word(s);
                    w = pair(w, w);
                    s += SB;
                    break;
                case PAIR_FIRST_REPEAT | PAIR_SECOND_NEXT:
                    w = pair(prev >> 16, conv.word(s));
                    s += SB;
                    break;
                case PAIR_FIRST_REPEAT | PAIR_SECOND_REPEAT:
                    w = pair(prev >> 16, prev >> 16);
                    break;
                case PAIR_FIRST_NEXT | PAIR_SECOND_SKIP:
                    w = pair(conv.word(s), conv.word(s + (1 + entry.skip2) * SB));
                    s += (2 + entry.skip2) * SB;
                    break;
                case PAIR_FIRST_SKIP | PAIR_SECOND_NEXT:
                    w = pair(conv.word(s + entry.skip1 * SB),
                             conv.word(s + (entry.skip1 + 1) * SB));
                    s += (entry.skip1 + 2) * SB;
                    break;
                case PAIR_FIRST_SKIP | PAIR_SECOND_SKIP:
                    w = pair(conv.word(s + entry.skip1 * SB),
                             conv.word(s + (entry.skip1 + 1 + entry.skip2) * SB));
                    s += (entry.skip1 + entry.skip2 + 2) * SB;
                    break;
                default:
                    prev = partial(conv, entry, s, t, prev);
                    s += decodePair(entry).advance * SB;
                    continue;
            }
            store32(t, w);
            prev = w;
        }
    }

    // Entries that keep a half, and the rare combinations, by the general rules.
    static uint32_t partial(const Conv& conv, const PairEntry& entry, const uint8_t* s, uint8_t* t,
                            uint32_t prev) {
        constexpr int SB = Conv::kSrcBytes;
        const PairStep step = decodePair(entry);
        uint32_t low = 0, high = 0;
        switch (step.low) {
            case PairHalf::Source:
                low = conv.word(s + step.lowOffset * SB);
                break;
            case PairHalf::Prev:
                low = prev >> 16;
                break;
            default:
                break;  // kept: never read, the screen pixel may lie outside the rectangle
        }
        switch (step.high) {
            case PairHalf::Source:
                high = conv.word(s + step.highOffset * SB);
                break;
            case PairHalf::Same:
                high = low;
                break;
            default:
                break;  // kept: only the last entry of a row keeps its right half
        }
        if (step.low != PairHalf::Keep) store16(t, static_cast<uint16_t>(low));
        if (step.high != PairHalf::Keep) store16(t + 2, static_cast<uint16_t>(high));
        return pair(low, high);
    }
};

}  // namespace blit

}  // namespace zentravo
