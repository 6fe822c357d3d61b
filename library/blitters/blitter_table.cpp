// The table of direct blitters, in its fixed order.
#include "blitters/blitter_table.h"

#include "blitters/direct_blitters.h"

namespace zentravo {

namespace {

// Maps a pair of frame format and screen format to the routine that draws it. The table is built
// at compile time from one row per pair, six screen formats for each of six frame formats, and
// closed by a row of zeros. A lookup scans it from the top and hands back a pointer into the table
// itself, so the caller owns nothing and the row stays valid while the program runs.
constexpr BlitterEntry row(FOURCC src, ULONG srcBits, FOURCC dst, ULONG dstBits,
                           DirectBlitFn blit) {
    return BlitterEntry{src, dst, srcBits, dstBits, blit};
}

}  // namespace

// Blue-first frames share routines with red-first ones: equal orders take the plain routine and
// opposite orders the B one, so BGR3 onto BGR3 is blit24To24 but BGR3 onto RGB3 is blit24To24B.
const BlitterEntry blitters[kBlitterRows + 1] = {
    row(FOURCC_LUT8, 8, FOURCC_LUT8, 8, blit::blit8To8),
    row(FOURCC_LUT8, 8, FOURCC_R565, 16, blit::blit8To16),
    row(FOURCC_LUT8, 8, FOURCC_RGB3, 24, blit::blit8To24),
    row(FOURCC_LUT8, 8, FOURCC_BGR3, 24, blit::blit8To24B),
    row(FOURCC_LUT8, 8, FOURCC_RGB4, 32, blit::blit8To32),
    row(FOURCC_LUT8, 8, FOURCC_BGR4, 32, blit::blit8To32B),
    row(FOURCC_R565, 16, FOURCC_LUT8, 8, blit::blit16To8),
    row(FOURCC_R565, 16, FOURCC_R565, 16, blit::blit16To16),
    row(FOURCC_R565, 16, FOURCC_RGB3, 24, blit::blit16To24),
    row(FOURCC_R565, 16, FOURCC_BGR3, 24, blit::blit16To24B),
    row(FOURCC_R565, 16, FOURCC_RGB4, 32, blit::blit16To32),
    row(FOURCC_R565, 16, FOURCC_BGR4, 32, blit::blit16To32B),
    row(FOURCC_RGB3, 24, FOURCC_LUT8, 8, blit::blit24To8),
    row(FOURCC_RGB3, 24, FOURCC_R565, 16, blit::blit24To16),
    row(FOURCC_RGB3, 24, FOURCC_RGB3, 24, blit::blit24To24),
    row(FOURCC_RGB3, 24, FOURCC_BGR3, 24, blit::blit24To24B),
    row(FOURCC_RGB3, 24, FOURCC_RGB4, 32, blit::blit24To32),
    row(FOURCC_RGB3, 24, FOURCC_BGR4, 32, blit::blit24To32B),
    row(FOURCC_RGB4, 32, FOURCC_LUT8, 8, blit::blit32To8),
    row(FOURCC_RGB4, 32, FOURCC_R565, 16, blit::blit32To16),
    row(FOURCC_RGB4, 32, FOURCC_RGB3, 24, blit::blit32To24),
    row(FOURCC_RGB4, 32, FOURCC_BGR3, 24, blit::blit32To24B),
    row(FOURCC_RGB4, 32, FOURCC_RGB4, 32, blit::blit32To32),
    row(FOURCC_RGB4, 32, FOURCC_BGR4, 32, blit::blit32To32B),
    row(FOURCC_BGR3, 24, FOURCC_LUT8, 8, blit::blit24BTo8),
    row(FOURCC_BGR3, 24, FOURCC_R565, 16, blit::blit24BTo16),
    row(FOURCC_BGR3, 24, FOURCC_RGB3, 24, blit::blit24To24B),
    row(FOURCC_BGR3, 24, FOURCC_BGR3, 24, blit::blit24To24),
    row(FOURCC_BGR3, 24, FOURCC_RGB4, 32, blit::blit24To32B),
    row(FOURCC_BGR3, 24, FOURCC_BGR4, 32, blit::blit24To32),
    row(FOURCC_BGR4, 32, FOURCC_LUT8, 8, blit::blit32BTo8),
    row(FOURCC_BGR4, 32, FOURCC_R565, 16, blit::blit32BTo16),
    row(FOURCC_BGR4, 32, FOURCC_RGB3, 24, blit::blit32To24B),
    row(FOURCC_BGR4, 32, FOURCC_BGR3, 24, blit::blit32To24),
    row(FOURCC_BGR4, 32, FOURCC_RGB4, 32, blit::blit32To32B),
    row(FOURCC_BGR4, 32, FOURCC_BGR4, 32, blit::blit32To32),
    BlitterEntry{},
};

// Both formats must match exactly; for BGR3 onto RGB3 the scan passes 26 rows and returns
// blitters[26].
const BlitterEntry* findBlitter(FOURCC src, FOURCC dst) {
    // Only a zero srcBits ends the scan, so a real row must have a nonzero frame depth or it would
    // hide the rows after it.
    for (const BlitterEntry* row = blitters; row->srcBits != 0; ++row)
        if (row->srcFourcc == src && row->dstFourcc == dst) return row;
    return nullptr;
}

}  // namespace zentravo
