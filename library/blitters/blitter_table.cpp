// The table of direct blitters, in its fixed order.
#include "blitters/blitter_table.h"

#include "blitters/direct_blitters.h"

namespace {

constexpr BlitterEntry row(FOURCC src, ULONG srcBits, FOURCC dst, ULONG dstBits,
                           BlitRoutine routine) {
    return BlitterEntry{src, dst, srcBits, dstBits, 0, routine};
}

}  // namespace

BlitRoutine DiveBlitRoutine = nullptr;

BlitterEntry blitters[kBlitterRows + 1] = {
    row(FOURCC_LUT8, 8, FOURCC_LUT8, 8, DirectBlit8To8),
    row(FOURCC_LUT8, 8, FOURCC_R565, 16, DirectBlit8To16),
    row(FOURCC_LUT8, 8, FOURCC_RGB3, 24, DirectBlit8To24),
    row(FOURCC_LUT8, 8, FOURCC_BGR3, 24, DirectBlit8To24B),
    row(FOURCC_LUT8, 8, FOURCC_RGB4, 32, DirectBlit8To32),
    row(FOURCC_LUT8, 8, FOURCC_BGR4, 32, DirectBlit8To32B),
    row(FOURCC_R565, 16, FOURCC_LUT8, 8, DirectBlit16To8),
    row(FOURCC_R565, 16, FOURCC_R565, 16, DirectBlit16To16),
    row(FOURCC_R565, 16, FOURCC_RGB3, 24, DirectBlit16To24),
    row(FOURCC_R565, 16, FOURCC_BGR3, 24, DirectBlit16To24B),
    row(FOURCC_R565, 16, FOURCC_RGB4, 32, DirectBlit16To32),
    row(FOURCC_R565, 16, FOURCC_BGR4, 32, DirectBlit16To32B),
    row(FOURCC_RGB3, 24, FOURCC_LUT8, 8, DirectBlit24To8),
    row(FOURCC_RGB3, 24, FOURCC_R565, 16, DirectBlit24To16),
    row(FOURCC_RGB3, 24, FOURCC_RGB3, 24, DirectBlit24To24),
    row(FOURCC_RGB3, 24, FOURCC_BGR3, 24, DirectBlit24To24B),
    row(FOURCC_RGB3, 24, FOURCC_RGB4, 32, DirectBlit24To32),
    row(FOURCC_RGB3, 24, FOURCC_BGR4, 32, DirectBlit24To32B),
    row(FOURCC_RGB4, 32, FOURCC_LUT8, 8, DirectBlit32To8),
    row(FOURCC_RGB4, 32, FOURCC_R565, 16, DirectBlit32To16),
    row(FOURCC_RGB4, 32, FOURCC_RGB3, 24, DirectBlit32To24),
    row(FOURCC_RGB4, 32, FOURCC_BGR3, 24, DirectBlit32To24B),
    row(FOURCC_RGB4, 32, FOURCC_RGB4, 32, DirectBlit32To32),
    row(FOURCC_RGB4, 32, FOURCC_BGR4, 32, DirectBlit32To32B),
    row(FOURCC_BGR3, 24, FOURCC_LUT8, 8, DirectBlit24To8),
    row(FOURCC_BGR3, 24, FOURCC_R565, 16, DirectBlit24BTo16),
    row(FOURCC_BGR3, 24, FOURCC_RGB3, 24, DirectBlit24To24B),
    row(FOURCC_BGR3, 24, FOURCC_BGR3, 24, DirectBlit24To24),
    row(FOURCC_BGR3, 24, FOURCC_RGB4, 32, DirectBlit24To32B),
    row(FOURCC_BGR3, 24, FOURCC_BGR4, 32, DirectBlit24To32),
    row(FOURCC_BGR4, 32, FOURCC_LUT8, 8, DirectBlit32To8),
    row(FOURCC_BGR4, 32, FOURCC_R565, 16, DirectBlit32BTo16),
    row(FOURCC_BGR4, 32, FOURCC_RGB3, 24, DirectBlit32To24B),
    row(FOURCC_BGR4, 32, FOURCC_BGR3, 24, DirectBlit32To24),
    row(FOURCC_BGR4, 32, FOURCC_RGB4, 32, DirectBlit32To32B),
    row(FOURCC_BGR4, 32, FOURCC_BGR4, 32, DirectBlit32To32),
    BlitterEntry{},
};

const BlitterEntry* findBlitter(FOURCC src, FOURCC dst) {
    for (const BlitterEntry* row = blitters; row->srcBits != 0; ++row)
        if (row->srcFourcc == src && row->dstFourcc == dst) return row;
    return nullptr;
}
