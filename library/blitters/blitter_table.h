// The table of direct blitters: for every pair of frame format and screen format the library
// knows, the routine that blits it, and whether DIVE's own blitter converts that frame format.
#pragma once

#include <platform/dive.h>
#include <platform/os2def.h>

#include "blitters/blit_context.h"

// A blit routine, called with the index of an entry of regions (a DIVE blit ignores it).
using BlitRoutine = ULONG (*)(LONG index);

struct BlitterEntry {
    FOURCC srcFourcc;  // format of the client frame buffer
    FOURCC dstFourcc;  // format of the screen
    ULONG srcBits;     // bits per pixel of the frame; 0 ends the table
    ULONG dstBits;     // bits per pixel of the screen
    BYTE diveCanBlit;  // DIVE converts this frame format itself (set from its capabilities)
    BlitRoutine routine;
};

inline constexpr int kBlitterRows = 36;

// 36 rows, then a row of zeros. Constant apart from diveCanBlit.
extern BlitterEntry blitters[kBlitterRows + 1];

// The row for a frame format and a screen format (the first, as every scan of the table stops
// at the row of zeros), or null when the library knows no such pair.
const BlitterEntry* findBlitter(FOURCC src, FOURCC dst);

// The blit that a row's routine runs on the session's screen, on any context: for tests,
// benchmarks and whoever draws without a session. Null for a pointer that is no row of blitters.
DirectBlitFn directBlitOf(const BlitterEntry* row);

// The routine every present and paint calls; null while none is chosen.
extern BlitRoutine DiveBlitRoutine;
