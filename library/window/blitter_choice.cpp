// The screen's capabilities and the choice of the blit routine.
#include "window/blitter_choice.h"

#include <platform/dive.h>
#include <platform/fourcc.h>

#include <cstddef>

#include "blitters/blitter_table.h"
#include "blitters/regions.h"
#include "state/client.h"
#include "state/palette.h"

ULONG ReportDIVECaps(ULONG buffer) {
    FOURCC formats[512 / sizeof(FOURCC)] = {};
    DIVE_CAPS caps{};
    caps.ulStructLen = 56;
    caps.ulFormatLength = sizeof(formats);
    caps.pFormatData = formats;
    const ULONG rc = DiveQueryCaps(&caps, buffer);

    kvcLog(
        "Dive capabilities-\n=> Number of planes: %ld\n=> Screen direct access: %ld\n=> Bank "
        "switched operations required: %ld\n=> Bits per pixel: %ld\n=> Screen width: %ld\n=> "
        "Screen height: %ld\n=> Screen scan line length: %ld\n=> Color encoding: %s\n=> "
        "VRAM aperture size: %ld\n",
        static_cast<long>(caps.ulPlaneCount), static_cast<long>(caps.fScreenDirect),
        static_cast<long>(caps.fBankSwitched), static_cast<long>(caps.ulDepth),
        static_cast<long>(caps.ulHorizontalResolution),
        static_cast<long>(caps.ulVerticalResolution), static_cast<long>(caps.ulScanLineBytes),
        platform::fourccText(caps.fccColorEncoding).c_str(),
        static_cast<long>(caps.ulApertureSize));

    const ULONG bytesPerPixel = caps.ulDepth / 8;
    mglclient.screenBits = caps.ulDepth;
    mglclient.screenPitch = bytesPerPixel ? caps.ulScanLineBytes / bytesPerPixel : 0;
    mglclient.screenHeight = caps.ulVerticalResolution;
    mglclient.screenFourcc = caps.fccColorEncoding;

    allocateLineBuffer(caps.ulScanLineBytes);

    // A failed query leaves no formats to trust; never read past the buffer.
    constexpr ULONG room = sizeof(formats) / sizeof(FOURCC);
    const ULONG inputs = rc == NO_ERROR && caps.ulInputFormats <= room ? caps.ulInputFormats : 0;
    const ULONG outputs =
        rc == NO_ERROR && caps.ulOutputFormats <= room - inputs ? caps.ulOutputFormats : 0;
    kvcLog("=> Input formats: ");
    for (ULONG i = 0; i < inputs; ++i) {
        kvcLog("%s ", platform::fourccText(formats[i]).c_str());
        for (BlitterEntry* row = blitters; row->srcBits != 0; ++row)
            if (row->srcFourcc == formats[i]) row->diveCanBlit = 1;
    }
    kvcLog("\n=> Output formats: ");
    for (ULONG i = 0; i < outputs; ++i)
        kvcLog("%s ", platform::fourccText(formats[inputs + i]).c_str());
    kvcLog("\n");

    if (caps.fScreenDirect && !caps.fBankSwitched) mglclient.directAccess = 1;
    return rc;
}

LONG setupBlitter() {
    BlitRoutine routine = nullptr;
    if (const BlitterEntry* row = findBlitter(mglclient.frameFourcc, mglclient.screenFourcc)) {
        const uint32_t src = row->srcFourcc;
        const uint32_t dst = row->dstFourcc;
        if (row->diveCanBlit) {
            routine = UseDiveBlitter;
            kvcLog("Using DIVE internal blitter.\n");
        } else if (mglclient.directAccess) {
            routine = row->routine;
            kvcLog("Input format is not supported by DIVE.  Using a custom blitter (%s -> %s).\n",
                   platform::fourccText(src).c_str(), platform::fourccText(dst).c_str());
        }
    }
    DiveBlitRoutine = routine;
    if (routine) return 0;
    kvcLog("Could not find an appropriate blitter to blit from %d bpp to %d bpp!\n",
           static_cast<int>(mglclient.frameDepth), static_cast<int>(mglclient.screenBits));
    return -1;
}

ULONG UseDiveBlitter(LONG) {
    const HDIVE dive = sharedLoad(mglclient.hDive);
    if (sharedLoad(mglclient.paletteChanged)) {
        uint8_t palette[kPaletteBytes];
        copyPalette(palette);
        DiveSetSourcePalette(dive, 0, 256, palette);
    }
    return DiveBlitImage(dive, sharedLoad(mglclient.diveBuffer), DIVE_BUFFER_SCREEN);
}

bool usingDiveBlitter() {
    return DiveBlitRoutine == UseDiveBlitter;
}
