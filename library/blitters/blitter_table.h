// The table of direct blitters: for every pair of frame format and screen format the library
// knows, the blit that draws one rectangle of such a frame onto such a screen. The one place a
// pair of formats is named.
#pragma once

#include <platform/dive.h>
#include <platform/os2def.h>

#include "blitters/blit_context.h"

namespace zentravo {

struct BlitterEntry {
    FOURCC srcFourcc;  // format of the client frame buffer
    FOURCC dstFourcc;  // format of the screen
    ULONG srcBits;     // bits per pixel of the frame; 0 ends the table
    ULONG dstBits;     // bits per pixel of the screen
    DirectBlitFn blit;
};

inline constexpr int kBlitterRows = 36;

// 36 rows, then a row of zeros.
extern const BlitterEntry blitters[kBlitterRows + 1];

// The row for a frame format and a screen format (the first, as every scan of the table stops
// at the row of zeros), or null when the library knows no such pair.
const BlitterEntry* findBlitter(FOURCC src, FOURCC dst);

}  // namespace zentravo
