// The palette comparison of KAVRITH_SET_PALETTE.
#include "palette_loader.h"

#include <cstring>

namespace kavrith {

// Changed entries go to the sink one by one while the lowest and highest index are tracked for a
// single realize call.
void loadPalette(const PaletteBytes& palette, PaletteBytes& last, bool refreshAll,
                 PaletteSink& sink) {
    int lowest = 256, highest = 0;
    for (int i = 0; i < static_cast<int>(kKavrithPaletteEntries); ++i) {
        const uint8_t* entry = palette + 4 * i;
        if (!refreshAll && std::memcmp(entry, last + 4 * i, 4) == 0) continue;
        sink.setEntry(i, entry[2], entry[1], entry[0]);
        if (i < lowest) lowest = i;
        if (i > highest) highest = i;
    }
    // With nothing sent, lowest is still 256 and realize is skipped. Changes at 3 and 10 give
    // realize(8, 3).
    if (lowest <= 255) sink.realize(highest - lowest + 1, lowest);
    std::memcpy(last, palette, sizeof(PaletteBytes));
}

}  // namespace kavrith
