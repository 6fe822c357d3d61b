// The DIVE path: the frame is a DIVE image buffer, shown through DIVE's own converting and
// scaling blitter with the set-up of the last visible-region change.
#include <platform/dive.h>
#include <platform/dos.h>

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

// DIVE takes at most this many visible rectangles.
constexpr ULONG kDiveMaxRects = 39;

// Registers the frame buffer as DIVE's image buffer; on failure DIVE is closed.
ULONG attachDive() {
    const HDIVE dive = sharedLoad(mglclient.hDive);
    const int32_t width = mglclient.frameWidth;
    ULONG buffer = 0;
    const APIRET rc = DiveAllocImageBuffer(
        dive, &buffer, mglclient.frameFourcc, width, mglclient.frameHeight,
        width * frameBytesPerPixel(mglclient.frameDepth), mglclient.frameBuffer);
    if (rc != NO_ERROR) {
        DiveClose(dive);
        sharedStore(mglclient.hDive, 0);
        return rc;
    }
    sharedStore(mglclient.diveBuffer, buffer);
    return NO_ERROR;
}

void diveOff() {
    DiveSetupBlitter(sharedLoad(mglclient.hDive), nullptr);
}

// Fills blitSetup for the viewport, the window's size and place and its visible rectangles
// (DIVE is given the first 39), and hands it to DIVE.
bool setUpDive(LONG n, const POINTL& at, const SWP& pos) {
    const Viewport shown =
        shownViewport(currentViewport(), mglclient.frameWidth, mglclient.frameHeight);
    KVC_BlitSetup& s = mglclient.blitSetup;
    s.ulStructLen = sizeof(KVC_BlitSetup);
    s.fInvert = 0;
    s.fccSrcColorFormat = mglclient.frameFourcc;
    s.ulSrcWidth = shown.x2 - shown.x1 + 1;
    s.ulSrcHeight = shown.y2 - shown.y1 + 1;
    s.ulSrcPosX = shown.x1;
    s.ulSrcPosY = shown.y1;
    s.ulDitherType = 1;
    s.fccDstColorFormat = 0;
    s.ulDstWidth = pos.cx;
    s.ulDstHeight = pos.cy;
    s.lDstPosX = 0;
    s.lDstPosY = 0;
    s.lScreenPosX = at.x;
    s.lScreenPosY = at.y;
    s.ulNumDstRects = static_cast<ULONG>(n) < kDiveMaxRects ? n : kDiveMaxRects;
    s.pVisDstRects = visibleRects.rects;
    return DiveSetupBlitter(sharedLoad(mglclient.hDive),
                            reinterpret_cast<PSETUP_BLITTER>(&mglclient.blitSetup)) == NO_ERROR;
}

// DIVE's blit of the whole image through the current set-up; DIVE is given the palette first
// while a change is pending.
ULONG blitWholeImage() {
    const HDIVE dive = sharedLoad(mglclient.hDive);
    if (sharedLoad(mglclient.paletteChanged)) {
        uint8_t palette[kPaletteBytes];
        copyPalette(palette);
        DiveSetSourcePalette(dive, 0, 256, palette);
    }
    return DiveBlitImage(dive, sharedLoad(mglclient.diveBuffer), DIVE_BUFFER_SCREEN);
}

// One blit of the whole image under sessionLocks.offsetMaps; on an 8-bit screen an 8-bit frame's
// colours are realised first.
void repaintDive() {
    const MutexHold hold(sessionLocks.offsetMaps);
    if (chosenBlitter().path != BlitterChoice::Path::dive) return;
    realiseFramePalette(false);
    const UnorderedFrameReads frameReads;
    blitWholeImage();
}

void presentDive() {
    if (takePaletteChange()) {
        uint8_t palette[kPaletteBytes];
        copyPalette(palette);
        DiveSetSourcePalette(sharedLoad(mglclient.hDive), 0, 256, palette);
        realiseFramePalette(true);
    }
    repaintDive();
}

// DIVE's blitter off and its image buffer freed: the frame buffer is about to go.
void detachDive() {
    const HDIVE dive = sharedLoad(mglclient.hDive);
    DiveSetupBlitter(dive, nullptr);
    if (const ULONG buffer = sharedLoad(mglclient.diveBuffer)) DiveFreeImageBuffer(dive, buffer);
    sharedStore(mglclient.diveBuffer, 0);
}

}  // namespace

const PresentationPath kDivePath{attachDive,  diveOff,     setUpDive,
                                 presentDive, repaintDive, detachDive};

}  // namespace zentravo
