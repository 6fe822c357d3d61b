// How frames reach the screen: the screen's capabilities, and the choice between DIVE's own
// blitter and one of the library's direct blitters.
#pragma once

#include <platform/os2def.h>

// Queries DIVE's capabilities for buffer (always the screen, 0), logs them, fills the record's
// screen fields and directAccess, allocates linebuffer and marks the blitters rows whose frame
// format DIVE takes. The result is DiveQueryCaps's.
ULONG ReportDIVECaps(ULONG buffer);

// Chooses DiveBlitRoutine for frameFourcc on screenFourcc: 0 when a routine was chosen, -1 when
// none fits (then no routine is chosen).
LONG setupBlitter();

// The DIVE path: sends a changed palette, then blits the whole image through the current
// set-up. The index is ignored.
ULONG UseDiveBlitter(LONG index);

// DiveBlitRoutine is UseDiveBlitter.
bool usingDiveBlitter();
