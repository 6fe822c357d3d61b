// The blitter's set-up, the source palette and DiveBlitImage onto the desktop screen (through
// the screen's palette when it is an 8-bit one).
#include <platform/dive.h>

#include <algorithm>
#include <memory>

#include "arena_range.h"
#include "dive_blit.h"
#include "dive_instances.h"
#include "internal/desktop_screen.h"

using namespace platform;
using namespace platform::dive;

namespace {

// More visible rectangles than any desktop can have: a larger count is a caller's mistake.
inline constexpr ULONG kMaxVisibleRects = 65536;

// The screen's own list of inputs is a separate condition from canConvert; DiveSetupBlitter
// requires a source format to pass both.
bool isDiveInput(const ScreenSurface& screen, FOURCC format) {
    for (uint32_t i = 0; i < screen.diveInputCount; ++i)
        if (screen.diveInputs[i] == format) return true;
    return false;
}

}  // namespace

extern "C" {

// Everything is checked before the instance is touched, so a refused set-up leaves the previous
// one in force for later blits.
APIRET DiveSetupBlitter(HDIVE dive, PSETUP_BLITTER setup) {
    InstanceGuard in(dive);
    if (!in) return ERROR_INVALID_HANDLE;
    // A null set-up switches the blitter off: DiveBlitImage then succeeds without drawing until a
    // new set-up is accepted.
    if (!setup) {
        in->blitter = BlitterSetup{};
        return NO_ERROR;
    }
    const ScreenSurface& screen = *in->screen;
    if (setup->ulStructLen < sizeof(SETUP_BLITTER)) return ERROR_INVALID_PARAMETER;
    if (!isDiveInput(screen, setup->fccSrcColorFormat) ||
        !canConvert(setup->fccSrcColorFormat, screen.fourcc))
        return ERROR_NOT_SUPPORTED;
    // Zero leaves the destination format to the screen; any other value must equal the screen's
    // own format.
    if (setup->fccDstColorFormat != 0 && setup->fccDstColorFormat != screen.fourcc)
        return ERROR_NOT_SUPPORTED;
    // A source side of zero is refused, but a destination side of zero passes: blit() then returns
    // NO_ERROR and draws nothing.
    if (setup->ulSrcWidth == 0 || setup->ulSrcHeight == 0 || setup->ulSrcWidth > kMaxBlitSide ||
        setup->ulSrcHeight > kMaxBlitSide || setup->ulDstWidth > kMaxBlitSide ||
        setup->ulDstHeight > kMaxBlitSide || setup->ulNumDstRects > kMaxVisibleRects)
        return ERROR_INVALID_PARAMETER;
    const uint64_t rectBytes = static_cast<uint64_t>(setup->ulNumDstRects) * sizeof(RECTL);
    // With no rectangles the pointer is never read, so its value does not matter and later blits
    // show nothing.
    if (setup->ulNumDstRects && !readableArenaRange(setup->pVisDstRects, rectBytes))
        return ERROR_INVALID_ADDRESS;

    // The new set-up is built aside and moved in whole. The rectangles are copied because blits
    // read them long after this call, when the caller may have reused its array.
    BlitterSetup next;
    next.active = true;
    next.setup = *setup;
    const auto* rects = reinterpret_cast<const RECTL*>(static_cast<uintptr_t>(setup->pVisDstRects));
    next.visible.assign(rects, rects + setup->ulNumDstRects);
    in->blitter = std::move(next);
    return NO_ERROR;
}

APIRET DiveSetSourcePalette(HDIVE dive, ULONG first, ULONG count, const BYTE* entries) {
    InstanceGuard in(dive);
    if (!in) return ERROR_INVALID_HANDLE;
    // Testing first before the subtraction keeps 256 - first from wrapping. With first 250, a
    // count of 6 is accepted and 7 is refused; first 256 with count 0 is accepted and changes
    // nothing.
    if (first > 256 || count > 256 - first || (count && !entries)) return ERROR_INVALID_PARAMETER;
    // Entries are blue, green, red and a spare byte, as the client's palette keeps them.
    for (ULONG i = 0; i < count; ++i) {
        const BYTE* e = entries + 4 * i;
        // Bytes 10 20 30 00 (hex) become 0xFF302010. The spare byte is ignored, and entries
        // outside the given range keep their colours.
        in->palette->rgba[first + i] =
            0xFF000000u | uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
    }
    return NO_ERROR;
}

// The guard keeps the instance locked for the whole blit, so its buffers, set-up and scratch
// memory cannot change underneath. The set-up never saw this buffer, so blit() checks the source
// rectangle and format against it here.
APIRET DiveBlitImage(HDIVE dive, ULONG sourceBuffer, ULONG destinationBuffer) {
    InstanceGuard in(dive);
    if (!in) return ERROR_INVALID_HANDLE;
    if (destinationBuffer != DIVE_BUFFER_SCREEN) return ERROR_NOT_SUPPORTED;
    auto it = std::find_if(in->buffers.begin(), in->buffers.end(),
                           [&](const ImageBuffer& b) { return b.number == sourceBuffer; });
    if (sourceBuffer == DIVE_BUFFER_SCREEN || it == in->buffers.end())
        return ERROR_INVALID_PARAMETER;
    if (!in->blitter.active) return NO_ERROR;  // switched off: nothing is drawn

    const ScreenSurface& screen = *in->screen;
    const Image image{it->pixels, it->width, it->height, it->lineBytes, it->fourcc};
    const Placement placement{&in->blitter.setup, in->blitter.visible.data(),
                              static_cast<uint32_t>(in->blitter.visible.size())};
    Surface surface{screen.pixels, screen.width, screen.height, screen.pitchBytes, screen.fourcc};
    if (screen.fourcc == FOURCC_LUT8) {
        // The cache is made on the first blit to an 8-bit screen and kept with the instance until
        // it closes.
        if (!in->screenColours) in->screenColours = std::make_unique<ScreenColourCache>();
        surface.colours = in->screenColours->prepare(image.fourcc, *in->palette);
    }
    ScreenArea written;
    APIRET rc = blit(image, placement, *in->palette, surface, in->scratch, &written);
    // The area is the blit's clipped extent, not the full destination rectangle, and is empty when
    // nothing was visible.
    if (rc == NO_ERROR) markScreenChanged(written);
    return rc;
}

}  // extern "C"
