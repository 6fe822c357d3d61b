// DiveQueryCaps: what the desktop screen is and which formats DIVE's blitter converts onto it.
#include <platform/dive.h>

#include <cstring>

#include "dive_blit.h"
#include "internal/desktop_screen.h"

using namespace platform;

namespace {

// The shortest capability record accepted: its fields up to and including pFormatData as a 32-bit
// program lays them out (4-byte pointers), so the length such a program passes is enough.
inline constexpr ULONG kCapsLength = 56;

}  // namespace

extern "C" APIRET DiveQueryCaps(PDIVE_CAPS caps, ULONG planeBuffer) {
    if (!caps || caps->ulStructLen < kCapsLength) return ERROR_INVALID_PARAMETER;
    if (planeBuffer != DIVE_BUFFER_SCREEN) return ERROR_NOT_SUPPORTED;
    const ScreenSurface* screen = desktopScreen();
    if (!screen) return ERROR_NOT_SUPPORTED;

    // Only the machine's DIVE inputs that can go onto this screen are offered.
    FOURCC formats[8 + 1];
    ULONG inputs = 0;
    for (uint32_t i = 0; i < screen->diveInputCount; ++i)
        if (dive::canConvert(screen->diveInputs[i], screen->fourcc))
            formats[inputs++] = screen->diveInputs[i];
    formats[inputs] = screen->fourcc;  // the one output format: the screen's own
    const ULONG needed = (inputs + 1) * sizeof(FOURCC);

    caps->ulPlaneCount = 1;
    caps->fScreenDirect = screen->directAccess || screen->bankSwitched;
    caps->fBankSwitched = screen->bankSwitched;
    caps->ulDepth = screen->bitsPerPixel;
    caps->ulHorizontalResolution = screen->width;
    caps->ulVerticalResolution = screen->height;
    caps->ulScanLineBytes = screen->pitchBytes;
    caps->fccColorEncoding = screen->fourcc;
    // A bank-switched screen shows one 64 KiB window of its memory at a time.
    caps->ulApertureSize = screen->bankSwitched   ? 65536
                           : screen->directAccess ? screen->pitchBytes * screen->height
                                                  : 0;
    caps->ulInputFormats = inputs;
    caps->ulOutputFormats = 1;
    const bool fits = caps->pFormatData && caps->ulFormatLength >= needed;
    caps->ulFormatLength = needed;
    if (!fits) return ERROR_INVALID_PARAMETER;
    std::memcpy(caps->pFormatData, formats, needed);
    return NO_ERROR;
}
