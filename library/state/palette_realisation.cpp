// The frame's palette realised on an 8-bit screen.
#include "state/palette_realisation.h"

#include <platform/dive.h>

#include "state/client.h"
#include "state/palette.h"

namespace zentravo {

namespace {

// The DIVE instance the frame's palette is realised on, 0 while none: a new instance (a new
// window) realises it again. Display thread only.
HDIVE realisedOn = 0;

}  // namespace

void realiseFramePalette(bool changed) {
    if (mglclient.screenBits != 8) return;
    const HDIVE dive = sharedLoad(mglclient.hDive);
    if (mglclient.frameDepth == 8 && mglclient.packet) {
        if (realisedOn == dive && !changed) return;
        uint8_t palette[kPaletteBytes];
        copyPalette(palette);
        realisedOn = DiveSetDestinationPalette(dive, 0, 256, palette) == NO_ERROR ? dive : 0;
    } else if (realisedOn == dive && dive) {
        DiveSetDestinationPalette(dive, 0, 0, nullptr);
        realisedOn = 0;
    }
}

}  // namespace zentravo
