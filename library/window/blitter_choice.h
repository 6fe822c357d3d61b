// How frames reach the screen: the screen's capabilities, and the choice between DIVE's own
// blitter and one of the library's direct blitters, made once per set-up and kept.
#pragma once

#include <platform/dive.h>
#include <platform/os2def.h>

#include "blitters/blit_context.h"

namespace zentravo {

// The kept choice. Written and read on the display thread.
struct BlitterChoice {
    enum class Path { none, dive, direct };
    Path path = Path::none;
    DirectBlitFn blit = nullptr;  // the direct path's blit; null on the other paths
};

// Queries DIVE's capabilities for buffer (always the screen, 0), logs them, fills the record's
// screen fields and directAccess, allocates linebuffer and notes the frame formats DIVE takes.
// The result is DiveQueryCaps's.
ULONG reportDiveCaps(ULONG buffer);

// Whether DIVE's own blitter takes frames of this format, as the last reportDiveCaps found.
bool diveTakesFrameFormat(FOURCC format);

// Chooses how frames of frameFourcc reach a screen of screenFourcc: 0 when a path was chosen,
// -1 when none fits (then the choice is none).
LONG setupBlitter();

// The choice setupBlitter made last.
const BlitterChoice& chosenBlitter();
// Sets the choice directly, for whoever draws without the set-up (tests, benchmarks).
void chooseBlitter(const BlitterChoice& choice);

}  // namespace zentravo
