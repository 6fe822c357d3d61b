// The direct blitters: each converts, scales and clips one entry of regions straight into the
// screen's frame buffer. Named after the frame's and the screen's bits per pixel; a B after
// the screen depth reverses the order of the colour bytes, a B after the frame depth reads a
// blue-first frame. Called with offsetmapmux held; the result is DiveDeacquireFrameBuffer's.
#pragma once

#include <platform/os2def.h>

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
ULONG DirectBlit24To16(LONG index);
ULONG DirectBlit24BTo16(LONG index);
ULONG DirectBlit24To24(LONG index);
ULONG DirectBlit24To24B(LONG index);
ULONG DirectBlit24To32(LONG index);
ULONG DirectBlit24To32B(LONG index);
ULONG DirectBlit32To8(LONG index);
ULONG DirectBlit32To16(LONG index);
ULONG DirectBlit32BTo16(LONG index);
ULONG DirectBlit32To24(LONG index);
ULONG DirectBlit32To24B(LONG index);
ULONG DirectBlit32To32(LONG index);
ULONG DirectBlit32To32B(LONG index);
