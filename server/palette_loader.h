// Loading a client's palette: only the entries that changed since the last load (every entry
// after a mode change), realized as one range from the lowest to the highest changed index.
#pragma once

#include <kavrith/protocol.h>

#include <cstdint>

namespace kavrith {

using PaletteBytes = uint8_t[kKavrithPaletteEntries * 4];  // blue, green, red, spare per entry

// Where the entries go (the display context, or a test's record of the calls).
class PaletteSink {
  public:
    virtual ~PaletteSink() = default;
    virtual void setEntry(int index, uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual void realize(int count, int first) = 0;
};

// Compares all four bytes of each entry with last, loads the changed ones (all of them when
// refreshAll), realizes their range once, then makes last a copy of palette.
void loadPalette(const PaletteBytes& palette, PaletteBytes& last, bool refreshAll,
                 PaletteSink& sink);

}  // namespace kavrith
