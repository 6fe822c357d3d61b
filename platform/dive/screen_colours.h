// What DIVE's blitter needs to write onto an 8-bit screen, kept per instance and brought up to
// date before each blit from the palette the screen shows now.
#pragma once

#include <pixman.h>
#include <platform/dive.h>

#include <cstdint>

#include "dive_blit.h"

namespace platform::dive {

class ScreenColourCache {
  public:
    // The screen's colours for a blit from a source of the format, whose "LUT8" colours are
    // sourcePalette's. The nearest entries of all 5:5:5 colours are worked out only for colour
    // sources and again only after the screen's palette changed; a "LUT8" source whose colours
    // are the screen's own keeps its indices.
    ScreenColours prepare(FOURCC source, const pixman_indexed_t& sourcePalette);

  private:
    pixman_indexed_t indexed_{};  // rgba: the screen's palette; ent: its nearest entries
    bool paletteKnown_ = false;
    bool nearestKnown_ = false;  // ent is that of rgba
    uint32_t sourceColours_[256] = {};
    bool translationKnown_ = false;  // fromSource_ is that of sourceColours_ and rgba
    bool sameColours_ = false;       // the source's colours are the screen's, entry for entry
    uint8_t fromSource_[256] = {};
};

}  // namespace platform::dive
