// The direct path: one blit region with its offset maps per visible rectangle, each drawn by
// the library's own blitter straight into the screen.
#include <platform/dos.h>

#include <cstdlib>
#include <cstring>

#include "blitters/direct_blit_session.h"
#include "blitters/offset_maps.h"
#include "blitters/regions.h"
#include "blitters/unordered_frame_reads.h"
#include "state/client.h"
#include "state/frame_format.h"
#include "state/mutex_hold.h"
#include "state/palette.h"
#include "state/palette_realisation.h"
#include "window/blitter_choice.h"
#include "window/window.h"
#include "window/window_paths.h"

namespace zentravo {

namespace {

// Nothing to register: the blitters read the frame buffer where it is.
ULONG attachDirect() {
    return NO_ERROR;
}

bool growRegions(int32_t wanted) {
    auto* grown =
        static_cast<BlitRegion*>(std::realloc(blitRegions.entries, wanted * sizeof(BlitRegion)));
    if (!grown) return false;
    std::memset(grown + blitRegions.allocated, 0,
                (wanted - blitRegions.allocated) * sizeof(BlitRegion));
    blitRegions.entries = grown;
    blitRegions.allocated = wanted;
    return true;
}

// One region per visible rectangle (turned top-down in visibleRects.rects on the way), with the
// part of the viewport it shows and its offset maps.
bool buildRegions(LONG n, const POINTL& at, const SWP& pos) {
    discardRegions();
    if (blitRegions.allocated < static_cast<int32_t>(visibleRects.capacity) &&
        !growRegions(static_cast<int32_t>(visibleRects.capacity)))
        return true;
    const Viewport shown =
        shownViewport(currentViewport(), mglclient.frameWidth, mglclient.frameHeight);
    const double xr = static_cast<double>(shown.x2 - shown.x1 + 1) / pos.cx;
    const double yr = static_cast<double>(shown.y2 - shown.y1 + 1) / pos.cy;
    const int32_t screenHeight = static_cast<int32_t>(mglclient.screenHeight);
    for (LONG i = 0; i < n; ++i) {
        RECTL& r = visibleRects.rects[i];
        const LONG oldTop = r.yTop;
        const LONG oldBottom = r.yBottom;
        r.yTop = pos.cy - oldTop;
        r.yBottom = pos.cy - oldBottom;
        BlitRegion& g = blitRegions.entries[i];
        g.width = static_cast<uint16_t>(r.xRight - r.xLeft);
        g.height = static_cast<uint16_t>(oldTop - oldBottom);
        g.dstX = static_cast<int16_t>(at.x + r.xLeft);
        g.dstY = static_cast<int16_t>(screenHeight - pos.cy - at.y + r.yTop);
        g.srcX1 = static_cast<uint16_t>(shown.x1 + r.xLeft * xr);
        g.srcX2 = static_cast<uint16_t>(g.srcX1 + g.width * xr - 1);
        g.srcY1 = static_cast<uint16_t>(shown.y1 + r.yTop * yr);
        g.srcY2 = static_cast<uint16_t>(g.srcY1 + g.height * yr - 1);
        // A region without maps draws nothing.
        if (allocateOffsetMaps(g))
            remapOffsets(i);
        else
            g.width = g.height = 0;
    }
    blitRegions.valid = n;
    return true;
}

// The chosen blit over every valid region, under sessionLocks.offsetMaps. The blitters read the
// palette as it is at the blit; on an 8-bit screen an 8-bit frame's colours are realised first.
void repaintDirect() {
    const MutexHold hold(sessionLocks.offsetMaps);
    const DirectBlitFn blit = chosenBlitter().blit;
    if (!blit) return;
    realiseFramePalette(false);
    const UnorderedFrameReads frameReads;
    blitSessionRegions(blit);
}

void presentDirect() {
    realiseFramePalette(takePaletteChange());
    repaintDirect();
}

}  // namespace

// The regions describe the frame and the region: both off means none is valid.
const PresentationPath kDirectPath{attachDirect,  discardRegions, buildRegions,
                                   presentDirect, repaintDirect,  discardRegions};

}  // namespace zentravo
