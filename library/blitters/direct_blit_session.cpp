// The session's direct blit routines: each fills a blit context from the client record, the
// region entry and linebuffer (and on an 8-bit screen the screen's colours), and runs the blit
// of its name between acquiring and releasing the screen through DIVE.
#include <platform/dive.h>
#include <platform/nearest_colour.h>

#include <algorithm>
#include <cstring>

#include "blitters/direct_blitters.h"
#include "blitters/regions.h"
#include "state/client.h"
#include "state/palette.h"

namespace {

int32_t toInt(uint32_t v) {
    return static_cast<int32_t>(std::min<uint32_t>(v, INT32_MAX));
}

// The palette an 8-bit screen shows, and the nearest entry of every 5:5:5 colour in it: what
// the blits of 16-, 24- and 32-bit frames onto it write. Used on the display thread only.
struct ScreenColours {
    BYTE shown[256 * 4];  // as DIVE last gave it: blue, green, red, spare per entry
    BYTE asked[256 * 4];
    bool known = false;
    uint32_t colours[256];
    uint8_t nearest[platform::kColourCells];
};

// The screen's table, rebuilt only when the palette it shows changed (a window realised its own
// colours, or gave them up); null when DIVE cannot say what the screen shows.
const uint8_t* screenNearest() {
    static auto* cache = new ScreenColours;  // 33 KiB, made once, kept while the process runs
    if (DiveQueryDestinationPalette(sharedLoad(mglclient.hDive), 0, 256, cache->asked) != NO_ERROR)
        return nullptr;
    if (!cache->known || std::memcmp(cache->asked, cache->shown, sizeof cache->shown) != 0) {
        std::memcpy(cache->shown, cache->asked, sizeof cache->shown);
        for (int i = 0; i < 256; ++i) {
            const BYTE* e = cache->shown + 4 * i;
            cache->colours[i] = uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
        }
        platform::fillNearestTable(cache->colours, cache->nearest);
        cache->known = true;
    }
    return cache->nearest;
}

// Runs blit on regions[index] and the session's screen, frame and palette. A bad index is
// refused before the screen is acquired.
ULONG blitSessionRegion(LONG index, DirectBlitFn blit) {
    if (!regions || index < 0 || index >= validRegions || index >= numregions)
        return ERROR_INVALID_PARAMETER;
    const BlitRegion& region = regions[index];
    BlitContext c;
    c.screen = BlitScreen{mglclient.screenBuffer, toInt(mglclient.screenPitch),
                          toInt(mglclient.screenHeight), mglclient.screenBits, nullptr};
    if (mglclient.screenBits == 8 && mglclient.frameDepth != 8) c.screen.nearest = screenNearest();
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
ULONG DirectBlit24BTo8(LONG index) {
    return blitSessionRegion(index, blit::blit24BTo8);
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
ULONG DirectBlit32BTo8(LONG index) {
    return blitSessionRegion(index, blit::blit32BTo8);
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
