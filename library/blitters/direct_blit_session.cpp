// The direct blitters on the session: one context from the client record, drawn region by
// region.
#include "blitters/direct_blit_session.h"

#include <platform/dive.h>
#include <platform/nearest_colour.h>

#include <algorithm>
#include <cstring>

#include "blitters/regions.h"
#include "state/client.h"
#include "state/palette.h"

namespace zentravo {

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

// The session's screen, frame and palette, with no rectangle yet.
BlitContext sessionContext() {
    BlitContext c;
    c.screen = BlitScreen{mglclient.screenBuffer, toInt(mglclient.screenPitch),
                          toInt(mglclient.screenHeight), mglclient.screenBits, nullptr};
    if (mglclient.screenBits == 8 && mglclient.frameDepth != 8) c.screen.nearest = screenNearest();
    c.frame = BlitFrame{mglclient.frameBuffer, mglclient.frameWidth, mglclient.frameHeight,
                        static_cast<uint32_t>(std::max(mglclient.frameDepth, 0)), livePalette()};
    c.lineBuffer = blitRegions.lineBuffer;
    c.lineBufferBytes = blitRegions.lineBufferBytes;
    return c;
}

bool validRegion(LONG index) {
    return blitRegions.entries && index >= 0 && index < blitRegions.valid &&
           index < blitRegions.allocated;
}

// Runs blit on every region of [first, end), the screen acquired around them.
ULONG blitRegionRange(DirectBlitFn blit, LONG first, LONG end) {
    BlitContext c = sessionContext();
    RECTL whole{0, 0, 0, 0};
    DiveAcquireFrameBuffer(mglclient.hDive, &whole);  // not acted upon: the blit writes anyway
    ULONG result = NO_ERROR;
    for (LONG i = first; i < end; ++i) {
        const BlitRegion& region = blitRegions.entries[i];
        c.region = region;
        c.xMap = region.xOffsetMap;
        c.yMap = region.yOffsetMap;
        const ULONG rc = blit(c);
        if (result == NO_ERROR) result = rc;
    }
    const ULONG released = DiveDeacquireFrameBuffer(mglclient.hDive);
    return result != NO_ERROR ? result : released;
}

}  // namespace

ULONG blitSessionRegion(DirectBlitFn blit, LONG index) {
    if (!validRegion(index)) return ERROR_INVALID_PARAMETER;
    return blitRegionRange(blit, index, index + 1);
}

ULONG blitSessionRegions(DirectBlitFn blit) {
    const LONG count = blitRegions.entries ? std::min(blitRegions.valid, blitRegions.allocated) : 0;
    return count > 0 ? blitRegionRange(blit, 0, count) : NO_ERROR;
}

}  // namespace zentravo
