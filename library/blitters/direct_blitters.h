// The direct blitters: each converts, scales and clips one rectangle straight into the screen's
// frame buffer. Named after the frame's and the screen's bits per pixel; a B after the screen
// depth reverses the order of the colour bytes, a B after the frame depth reads a blue-first
// frame.
//
// Each draws the rectangle of one context and reads nothing else; the blitter table names which
// one a pair of formats takes.
#pragma once

#include <platform/os2def.h>

#include "blitters/blit_context.h"

namespace zentravo {

namespace blit {

ULONG blit8To8(const BlitContext& c);
ULONG blit8To16(const BlitContext& c);
ULONG blit8To24(const BlitContext& c);
ULONG blit8To24B(const BlitContext& c);
ULONG blit8To32(const BlitContext& c);
ULONG blit8To32B(const BlitContext& c);
ULONG blit16To8(const BlitContext& c);
ULONG blit16To16(const BlitContext& c);
ULONG blit16To24(const BlitContext& c);
ULONG blit16To24B(const BlitContext& c);
ULONG blit16To32(const BlitContext& c);
ULONG blit16To32B(const BlitContext& c);
ULONG blit24To8(const BlitContext& c);
ULONG blit24BTo8(const BlitContext& c);
ULONG blit24To16(const BlitContext& c);
ULONG blit24BTo16(const BlitContext& c);
ULONG blit24To24(const BlitContext& c);
ULONG blit24To24B(const BlitContext& c);
ULONG blit24To32(const BlitContext& c);
ULONG blit24To32B(const BlitContext& c);
ULONG blit32To8(const BlitContext& c);
ULONG blit32BTo8(const BlitContext& c);
ULONG blit32To16(const BlitContext& c);
ULONG blit32BTo16(const BlitContext& c);
ULONG blit32To24(const BlitContext& c);
ULONG blit32To24B(const BlitContext& c);
ULONG blit32To32(const BlitContext& c);
ULONG blit32To32B(const BlitContext& c);

}  // namespace blit

}  // namespace zentravo
