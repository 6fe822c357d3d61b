// The direct blitters: each converts, scales and clips one rectangle straight into the screen's
// frame buffer. Named after the frame's and the screen's bits per pixel; a B after the screen
// depth reverses the order of the colour bytes, a B after the frame depth reads a blue-first
// frame.
//
// blit::blitXToY draws the rectangle of one context and reads nothing else. DirectBlitXToY is
// the routine the blitter table and DiveBlitRoutine hold: it draws entry index of regions on the
// session's screen (called with offsetMapsLock held), bracketing the blit with
// DiveAcquireFrameBuffer and DiveDeacquireFrameBuffer, and returns the latter's result, or the
// blit's error.
#pragma once

#include <platform/os2def.h>

#include "blitters/blit_context.h"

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

ULONG DirectBlit8To8(LONG index);
ULONG DirectBlit8To16(LONG index);
ULONG DirectBlit8To24(LONG index);
ULONG DirectBlit8To24B(LONG index);
ULONG DirectBlit8To32(LONG index);
ULONG DirectBlit8To32B(LONG index);
ULONG DirectBlit16To8(LONG index);
ULONG DirectBlit16To16(LONG index);
ULONG DirectBlit16To24(LONG index);
ULONG DirectBlit16To24B(LONG index);
ULONG DirectBlit16To32(LONG index);
ULONG DirectBlit16To32B(LONG index);
ULONG DirectBlit24To8(LONG index);
ULONG DirectBlit24BTo8(LONG index);
ULONG DirectBlit24To16(LONG index);
ULONG DirectBlit24BTo16(LONG index);
ULONG DirectBlit24To24(LONG index);
ULONG DirectBlit24To24B(LONG index);
ULONG DirectBlit24To32(LONG index);
ULONG DirectBlit24To32B(LONG index);
ULONG DirectBlit32To8(LONG index);
ULONG DirectBlit32BTo8(LONG index);
ULONG DirectBlit32To16(LONG index);
ULONG DirectBlit32BTo16(LONG index);
ULONG DirectBlit32To24(LONG index);
ULONG DirectBlit32To24B(LONG index);
ULONG DirectBlit32To32(LONG index);
ULONG DirectBlit32To32B(LONG index);
