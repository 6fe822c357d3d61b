// Everything one direct blit reads, handed to the blit routine as one struct: the screen, the
// frame with its palette, the rectangle with its two offset maps, and the scratch line. The
// routines read nothing else, so they run on any memory (tests and benchmarks need no session);
// the session's DirectBlit routines fill a context from the client record and call them.
#pragma once

#include <platform/os2def.h>

#include <cstdint>

#include "blitters/regions.h"

namespace zentravo {

// The screen a blit writes: pitch is one scan line in pixels. nearest: an 8-bit screen's
// colours as the blits of 16-, 24- and 32-bit frames onto it read them: for every colour cut to
// five bits a channel (platform::colourCell), the nearest entry of the screen's palette
// (platform::fillNearestTable); those blits draw nothing without it.
struct BlitScreen {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t height = 0;
    uint32_t bits = 0;
    const uint8_t* nearest = nullptr;
};

// The frame a blit reads. palette: 256 entries of blue, green, red and a fourth byte (read for
// "LUT8" frames only, entry by entry, as the client may change it while the blit runs); null
// shows every index black.
struct BlitFrame {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t bits = 0;
    const uint8_t* palette = nullptr;
};

struct BlitContext {
    BlitScreen screen;
    BlitFrame frame;
    // The rectangle's geometry, as remapOffsets left it. Its 32-bit map addresses are not
    // read: the maps are xMap (region.width + 1 pair entries on 16-bit screens, else
    // region.width advances) and yMap (region.height advances).
    BlitRegion region{};
    const int32_t* xMap = nullptr;
    const int32_t* yMap = nullptr;
    // One screen row of scratch, or null: then every screen row is converted on its own.
    uint8_t* lineBuffer = nullptr;
    uint32_t lineBufferBytes = 0;
};

// A blit of one context: NO_ERROR, or an error code when the rectangle cannot be drawn
// (missing buffers, maps that do not fit, depths other than the routine's); then nothing is
// written.
using DirectBlitFn = ULONG (*)(const BlitContext& context);

}  // namespace zentravo
