// The session's direct blit routines: each fills a blit context from the client record, the
// region entry and linebuffer, and runs the blit of its name between acquiring and releasing the
// screen through DIVE.
#include <platform/dive.h>

#include <algorithm>

#include "blitters/direct_blitters.h"
#include "blitters/regions.h"
#include "session/client.h"
#include "session/palette.h"

namespace {

int32_t toInt(uint32_t v) {
    return static_cast<int32_t>(std::min<uint32_t>(v, INT32_MAX));
}

// Runs blit on regions[index] and the session's screen, frame and palette. A bad index is
// refused before the screen is acquired.
ULONG blitSessionRegion(LONG index, DirectBlitFn blit) {
    if (!regions || index < 0 || index >= validRegions || index >= numregions)
        return ERROR_INVALID_PARAMETER;
    const BlitRegion& region = regions[index];
    BlitContext c;
    c.screen = BlitScreen{mglclient.screenBuffer, toInt(mglclient.screenPitch),
                          toInt(mglclient.screenHeight), mglclient.screenBits};
    c.frame = BlitFrame{mglclient.frameBuffer, mglclient.frameWidth, mglclient.frameHeight,
                        static_cast<uint32_t>(std::max(mglclient.frameDepth, 0)), livePalette()};
    c.region = region;
    c.xMap = region.xOffsetMap;
    c.yMap = region.yOffsetMap;
    c.lineBuffer = linebuffer;
    c.lineBufferBytes = linebufferBytes;

    RECTL whole{0, 0, 0, 0};
    DiveAcquireFrameBuffer(mglclient.hDive, &whole);  // not acted upon: the blit writes anyway
    const ULONG result = blit(c);
    const ULONG released = DiveDeacquireFrameBuffer(mglclient.hDive);
    return result != NO_ERROR ? result : released;
}

}  // namespace

ULONG DirectBlit8To8(LONG index) {
    return blitSessionRegion(index, blit::blit8To8);
}
ULONG DirectBlit8To16(LONG index) {
    return blitSessionRegion(index, blit::blit8To16);
}
ULONG DirectBlit8To24(LONG index) {
    return blitSessionRegion(index, blit::blit8To24);
}
ULONG DirectBlit8To24B(LONG index) {
    return blitSessionRegion(index, blit::blit8To24B);
}
ULONG DirectBlit8To32(LONG index) {
    return blitSessionRegion(index, blit::blit8To32);
}
ULONG DirectBlit8To32B(LONG index) {
    return blitSessionRegion(index, blit::blit8To32B);
}
ULONG DirectBlit16To8(LONG index) {
    return blitSessionRegion(index, blit::blit16To8);
}
ULONG DirectBlit16To16(LONG index) {
    return blitSessionRegion(index, blit::blit16To16);
}
ULONG DirectBlit16To24(LONG index) {
    return blitSessionRegion(index, blit::blit16To24);
}
ULONG DirectBlit16To24B(LONG index) {
    return blitSessionRegion(index, blit::blit16To24B);
}
ULONG DirectBlit16To32(LONG index) {
    return blitSessionRegion(index, blit::blit16To32);
}
ULONG DirectBlit16To32B(LONG index) {
    return blitSessionRegion(index, blit::blit16To32B);
}
ULONG DirectBlit24To8(LONG index) {
    return blitSessionRegion(index, blit::blit24To8);
}
ULONG DirectBlit24To16(LONG index) {
    return blitSessionRegion(index, blit::blit24To16);
}
ULONG DirectBlit24BTo16(LONG index) {
    return blitSessionRegion(index, blit::blit24BTo16);
}
ULONG DirectBlit24To24(LONG index) {
    return blitSessionRegion(index, blit::blit24To24);
}
ULONG DirectBlit24To24B(LONG index) {
    return blitSessionRegion(index, blit::blit24To24B);
}
ULONG DirectBlit24To32(LONG index) {
    return blitSessionRegion(index, blit::blit24To32);
}
ULONG DirectBlit24To32B(LONG index) {
    return blitSessionRegion(index, blit::blit24To32B);
}
ULONG DirectBlit32To8(LONG index) {
    return blitSessionRegion(index, blit::blit32To8);
}
ULONG DirectBlit32To16(LONG index) {
    return blitSessionRegion(index, blit::blit32To16);
}
ULONG DirectBlit32BTo16(LONG index) {
    return blitSessionRegion(index, blit::blit32BTo16);
}
ULONG DirectBlit32To24(LONG index) {
    return blitSessionRegion(index, blit::blit32To24);
}
ULONG DirectBlit32To24B(LONG index) {
    return blitSessionRegion(index, blit::blit32To24B);
}
ULONG DirectBlit32To32(LONG index) {
    return blitSessionRegion(index, blit::blit32To32);
}
ULONG DirectBlit32To32B(LONG index) {
    return blitSessionRegion(index, blit::blit32To32B);
}
