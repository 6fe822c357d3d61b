// What one entry of a pixel-pair column map does: which frame pixels its two screen pixels show
// and how far the frame position moves. The blitters' pixel-pair walk follows the same rules.
#pragma once

#include <cstdint>

#include "blitters/offset_maps.h"

namespace zentravo {

namespace blit {

enum class PairHalf : uint8_t {
    Keep,    // not written
    Source,  // the frame pixel at the step's offset
    Prev,    // left half only: the right half of the word written before
    Same,    // right half only: the same pixel as the left half
};

struct PairStep {
    PairHalf low = PairHalf::Keep;
    PairHalf high = PairHalf::Keep;
    uint32_t lowOffset = 0;  // frame pixels past the current position
    uint32_t highOffset = 0;
    uint32_t advance = 0;  // frame pixels the position moves after the entry
};

// A combination of flags that the walk does not know writes nothing and moves nothing.
inline PairStep decodePair(const PairEntry& entry) {
    PairStep step;
    const uint32_t f = entry.flags;
    if (f & PAIR_FIRST_KEEP) {
        // The second flag is ignored: the right pixel is the next frame pixel.
        step.high = PairHalf::Source;
        step.advance = 1;
        return step;
    }
    uint32_t next;  // offset of the frame pixel after the left pixel's
    switch (f & 0x0F) {
        case PAIR_FIRST_NEXT:
            step.low = PairHalf::Source;
            next = 1;
            break;
        case PAIR_FIRST_REPEAT:
            step.low = PairHalf::Prev;
            next = 0;
            break;
        case PAIR_FIRST_SKIP:
            step.low = PairHalf::Source;
            step.lowOffset = entry.skip1;
            next = entry.skip1 + 1u;
            break;
        default:
            return PairStep{};
    }
    switch (f & 0xF0) {
        case PAIR_SECOND_NEXT:
            step.high = PairHalf::Source;
            step.highOffset = next;
            step.advance = next + 1;
            break;
        case PAIR_SECOND_REPEAT:
            step.high = PairHalf::Same;
            step.advance = next;
            break;
        case PAIR_SECOND_SKIP:
            step.high = PairHalf::Source;
            step.highOffset = next + entry.skip2;
            step.advance = next + entry.skip2 + 1;
            break;
        case PAIR_SECOND_KEEP:
            break;  // the last entry of a row: the position no longer matters
        default:
            return PairStep{};
    }
    return step;
}

}  // namespace blit

}  // namespace zentravo
