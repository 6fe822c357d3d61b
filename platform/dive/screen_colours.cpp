// The screen's colours as DIVE's blitter uses them, rebuilt only when they change.
#include "screen_colours.h"

#include <platform/nearest_colour.h>

#include "internal/screen_palette.h"

namespace platform::dive {

// Compares the palette shown now with the one kept in indexed_, and a "LUT8" source's palette with
// sourceColours_, and recomputes only the tables whose input differs. The returned pointers refer
// to the cache's own members, so the next prepare may change what they point at.
ScreenColours ScreenColourCache::prepare(FOURCC source, const pixman_indexed_t& sourcePalette) {
    uint32_t shown[256];
    screenPalette(shown);
    bool changed = !paletteKnown_;
    for (int i = 0; i < 256 && !changed; ++i) changed = (indexed_.rgba[i] & 0xFFFFFF) != shown[i];
    if (changed) {
        indexed_.color = 1;
        for (int i = 0; i < 256; ++i) indexed_.rgba[i] = 0xFF000000u | shown[i];
        paletteKnown_ = true;
        // Both tables map to entries of the screen's palette, so a change there makes both stale,
        // even the one this call does not use.
        nearestKnown_ = translationKnown_ = false;
    }
    if (source != FOURCC_LUT8) {
        if (!nearestKnown_) fillNearestTable(shown, indexed_.ent);
        nearestKnown_ = true;
        return {&indexed_, nullptr};
    }
    for (int i = 0; i < 256 && translationKnown_; ++i)
        translationKnown_ = sourceColours_[i] == (sourcePalette.rgba[i] & 0xFFFFFF);
    if (!translationKnown_) {
        sameColours_ = true;
        for (int i = 0; i < 256; ++i) {
            sourceColours_[i] = sourcePalette.rgba[i] & 0xFFFFFF;
            fromSource_[i] = nearestEntry(shown, sourceColours_[i]);
            sameColours_ = sameColours_ && sourceColours_[i] == shown[i];
        }
        translationKnown_ = true;
    }
    return {&indexed_, sameColours_ ? nullptr : fromSource_};
}

}  // namespace platform::dive
