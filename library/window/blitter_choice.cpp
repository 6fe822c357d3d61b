// The screen's capabilities and the choice of the blit routine.
#include "window/blitter_choice.h"

#include <platform/dive.h>
#include <platform/fourcc.h>

#include <cstddef>
#include <iterator>

#include "blitters/blitter_table.h"
#include "blitters/regions.h"
#include "state/client.h"

namespace zentravo {

namespace {

// What DIVE's capabilities said and what setupBlitter chose from them.
struct BlitterChoiceState {
    // The frame formats DIVE's own blitter takes (a screen lists a handful).
    FOURCC diveInputs[16] = {};
    // Entries of diveInputs in use, from the front. It is 0 until capabilities are reported, so no
    // format counts as taken before then.
    int diveInputCount = 0;
    BlitterChoice chosen;
};
BlitterChoiceState choiceState;

}  // namespace

// Must run before setupBlitter, which decides from the screen format, directAccess and input
// formats noted here.
ULONG reportDiveCaps(ULONG buffer) {
    // DIVE fills one array with the input formats first and the output formats right behind them.
    // It holds 128 codes of 4 bytes.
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

    // The pitch is kept in pixels: 2048 bytes a line at 16 bits gives 1024. A depth under 8, as in
    // the zeroed caps, gives 0 bytes per pixel, and the test avoids dividing by it.
    const ULONG bytesPerPixel = caps.ulDepth / 8;
    mglclient.screenBits = caps.ulDepth;
    mglclient.screenPitch = bytesPerPixel ? caps.ulScanLineBytes / bytesPerPixel : 0;
    mglclient.screenHeight = caps.ulVerticalResolution;
    mglclient.screenFourcc = caps.fccColorEncoding;

    allocateLineBuffer(caps.ulScanLineBytes);

    // A failed query leaves no formats to trust; never read past the buffer.
    constexpr ULONG room = sizeof(formats) / sizeof(FOURCC);
    // A count larger than the array is dropped to 0, not cut to fit.
    const ULONG inputs = rc == NO_ERROR && caps.ulInputFormats <= room ? caps.ulInputFormats : 0;
    // Outputs get only what the inputs left: after 10 inputs, up to 118. Since inputs never
    // exceeds room, the unsigned subtraction cannot wrap.
    const ULONG outputs =
        rc == NO_ERROR && caps.ulOutputFormats <= room - inputs ? caps.ulOutputFormats : 0;
    kvcLog("=> Input formats: ");
    // A repeated report replaces the earlier list instead of adding to it.
    choiceState.diveInputCount = 0;
    for (ULONG i = 0; i < inputs; ++i) {
        kvcLog("%s ", platform::fourccText(formats[i]).c_str());
        // Formats past the sixteenth are logged but not kept, so diveTakesFrameFormat answers
        // false for them.
        if (choiceState.diveInputCount < static_cast<int>(std::size(choiceState.diveInputs)))
            choiceState.diveInputs[choiceState.diveInputCount++] = formats[i];
    }
    kvcLog("\n=> Output formats: ");
    for (ULONG i = 0; i < outputs; ++i)
        kvcLog("%s ", platform::fourccText(formats[inputs + i]).c_str());
    kvcLog("\n");

    if (caps.fScreenDirect && !caps.fBankSwitched) mglclient.directAccess = 1;
    return rc;
}

bool diveTakesFrameFormat(FOURCC format) {
    for (int i = 0; i < choiceState.diveInputCount; ++i)
        if (choiceState.diveInputs[i] == format) return true;
    return false;
}

// A table row for the frame and screen pair is needed even for DIVE's path. DIVE is preferred, and
// a direct blit is taken only when DIVE refuses the format and the screen is directly accessible.
LONG setupBlitter() {
    BlitterChoice choice;
    if (const BlitterEntry* row = findBlitter(mglclient.frameFourcc, mglclient.screenFourcc)) {
        if (diveTakesFrameFormat(row->srcFourcc)) {
            choice.path = BlitterChoice::Path::dive;
            kvcLog("Using DIVE internal blitter.\n");
        } else if (mglclient.directAccess) {
            choice = BlitterChoice{BlitterChoice::Path::direct, row->blit};
            kvcLog("Input format is not supported by DIVE.  Using a custom blitter (%s -> %s).\n",
                   platform::fourccText(row->srcFourcc).c_str(),
                   platform::fourccText(row->dstFourcc).c_str());
        }
    }
    // Stored on failure too, so an earlier choice does not outlive a set-up that found none; its
    // null blit makes repaintDirect return without drawing.
    choiceState.chosen = choice;
    if (choice.path != BlitterChoice::Path::none) return 0;
    kvcLog("Could not find an appropriate blitter to blit from %d bpp to %d bpp!\n",
           static_cast<int>(mglclient.frameDepth), static_cast<int>(mglclient.screenBits));
    return -1;
}

// The reference is to the kept state itself, so a later setupBlitter or chooseBlitter changes what
// its holder sees.
const BlitterChoice& chosenBlitter() {
    return choiceState.chosen;
}

void chooseBlitter(const BlitterChoice& choice) {
    choiceState.chosen = choice;
}

}  // namespace zentravo
