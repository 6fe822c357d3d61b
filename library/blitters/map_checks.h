// Checks of the offset maps a blit is handed, once per call: a map that would read outside the
// frame or write outside the clipped rectangle (one built for another frame or screen) is
// refused before any pixel is touched.
#pragma once

#include <algorithm>
#include <cstdint>

#include "blitters/offset_maps.h"
#include "blitters/pair_steps.h"

namespace zentravo {

namespace blit {

// Column maps whose advances follow a simple rule are walked without reading them.
enum class Advances {
    General,
    Identity,  // 1, 1, 1, ...: one frame pixel per screen pixel
    Double,    // 0, 1, 0, 1, ...: each frame pixel on two screen pixels
    Half,      // 2, 2, 2, ...: every second frame pixel
};

// The advances of a plain map: none negative, and together they stay within room pixels. The
// rule they follow leaves out the last advance, which no pixel depends on.
inline bool checkAdvances(const int32_t* map, int32_t count, int64_t room, Advances* rule) {
    // Branch-free reductions, so the check costs next to nothing beside the blit.
    int64_t sum = 0;
    int32_t lowest = 0;
    uint32_t notOne = 0, notTwo = 0, notAlternating = 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const auto v = static_cast<uint32_t>(map[i]);
        sum += map[i];
        lowest = std::min(lowest, map[i]);
        notOne |= v ^ 1u;
        notTwo |= v ^ 2u;
        notAlternating |= v ^ static_cast<uint32_t>(i & 1);
    }
    if (count > 0) {
        sum += map[count - 1];
        lowest = std::min(lowest, map[count - 1]);
    }
    if (rule)
        *rule = notOne == 0           ? Advances::Identity
                : notAlternating == 0 ? Advances::Double
                : notTwo == 0         ? Advances::Half
                                      : Advances::General;
    return lowest >= 0 && sum <= room;
}

struct PairCheck {
    bool ok = false;
    // How the written pixels follow the frame: pixel k of the rectangle shows frame pixel k
    // (Identity), 2k (Half) or k / 2 (Double) past the first; General for any other map.
    Advances rule = Advances::General;
    uint32_t end = 1;
};

// Which simple rule, if any, the written pixels of a pair map follow. A pair map interleaves
// next, repeat and skip flags, so the rule shows only in the frame pixel each screen pixel ends
// up showing; with one, the row is converted as a run, not entry by entry.
class PairRule {
  public:
    explicit PairRule(int32_t lead) : lead_(lead) {}

    // Screen pixel `pixel` (counted from the pair-aligned start) shows frame pixel `shown`.
    void see(int64_t pixel, int64_t shown) {
        const bool inOrder = pixel == lead_ + count_;
        identity_ &= inOrder && shown == count_;
        half_ &= inOrder && shown == 2 * count_;
        twice_ &= inOrder && shown == count_ / 2;
        ++count_;
    }
    Advances rule(int32_t cols) const {
        if (count_ != cols) return Advances::General;
        return identity_ ? Advances::Identity
               : half_   ? Advances::Half
               : twice_  ? Advances::Double
                         : Advances::General;
    }

  private:
    int32_t lead_;
    int64_t count_ = 0;
    bool identity_ = true, half_ = true, twice_ = true;
};

// A pair map is usable when its header fits the map's room, it writes only pixels lead ..
// lead + cols - 1 (counted from the pair-aligned start) and reads at most room pixels on.
inline PairCheck checkPairMap(const PairEntry* map, uint32_t capacity, int32_t lead, int32_t cols,
                              int64_t room) {
    PairCheck check;
    const uint32_t end = map[0].flags;
    if (end < 1 || end > capacity) return check;
    int64_t pos = 0;
    int64_t lowest = INT64_MAX, highest = -1;
    int64_t lastShown = -1;  // frame pixel of the last pixel written; -1 before the first
    PairRule rule(lead);
    for (uint32_t e = 1; e < end; ++e) {
        const PairStep step = decodePair(map[e]);
        const int64_t left = 2 * static_cast<int64_t>(e - 1);
        if (step.low == PairHalf::Source && pos + step.lowOffset > room) return check;
        if (step.high == PairHalf::Source && pos + step.highOffset > room) return check;
        if (step.low != PairHalf::Keep) {
            lowest = std::min(lowest, left);
            highest = std::max(highest, left);
            // A repeat with nothing before it writes the walk's initial 0, no frame pixel.
            const int64_t shown = step.low == PairHalf::Source ? pos + step.lowOffset : lastShown;
            rule.see(shown < 0 ? -1 : left, shown);
            lastShown = shown;
        }
        if (step.high != PairHalf::Keep) {
            lowest = std::min(lowest, left + 1);
            highest = std::max(highest, left + 1);
            const int64_t shown = step.high == PairHalf::Source ? pos + step.highOffset : lastShown;
            rule.see(shown < 0 ? -1 : left + 1, shown);
            lastShown = shown;
        }
        pos += step.advance;
    }
    if (highest >= 0 && (lowest < lead || highest >= lead + cols)) return check;
    if (pos > room + 1) return check;
    check.ok = true;
    check.rule = rule.rule(cols);
    check.end = end;
    return check;
}

}  // namespace blit

}  // namespace zentravo
