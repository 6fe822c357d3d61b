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
    row(FOURCC_BGR3, 24, FOURCC_LUT8, 8, DirectBlit24BTo8),
    row(FOURCC_BGR3, 24, FOURCC_R565, 16, DirectBlit24BTo16),
    row(FOURCC_BGR3, 24, FOURCC_RGB3, 24, DirectBlit24To24B),
    row(FOURCC_BGR3, 24, FOURCC_BGR3, 24, DirectBlit24To24),
    row(FOURCC_BGR3, 24, FOURCC_RGB4, 32, DirectBlit24To32B),
    row(FOURCC_BGR3, 24, FOURCC_BGR4, 32, DirectBlit24To32),
    row(FOURCC_BGR4, 32, FOURCC_LUT8, 8, DirectBlit32BTo8),
    row(FOURCC_BGR4, 32, FOURCC_R565, 16, DirectBlit32BTo16),
    row(FOURCC_BGR4, 32, FOURCC_RGB3, 24, DirectBlit32To24B),
    row(FOURCC_BGR4, 32, FOURCC_BGR3, 24, DirectBlit32To24),
    row(FOURCC_BGR4, 32, FOURCC_RGB4, 32, DirectBlit32To32B),
    row(FOURCC_BGR4, 32, FOURCC_BGR4, 32, DirectBlit32To32),
    BlitterEntry{},
};

// Each row's blit, in the table's order: the routine of the same name runs it on the session.
const DirectBlitFn kDirectBlits[kBlitterRows] = {
    blit::blit8To8,    blit::blit8To16,   blit::blit8To24,   blit::blit8To24B,  blit::blit8To32,
    blit::blit8To32B,  blit::blit16To8,   blit::blit16To16,  blit::blit16To24,  blit::blit16To24B,
    blit::blit16To32,  blit::blit16To32B, blit::blit24To8,   blit::blit24To16,  blit::blit24To24,
    blit::blit24To24B, blit::blit24To32,  blit::blit24To32B, blit::blit32To8,   blit::blit32To16,
    blit::blit32To24,  blit::blit32To24B, blit::blit32To32,  blit::blit32To32B, blit::blit24BTo8,
    blit::blit24BTo16, blit::blit24To24B, blit::blit24To24,  blit::blit24To32B, blit::blit24To32,
    blit::blit32BTo8,  blit::blit32BTo16, blit::blit32To24B, blit::blit32To24,  blit::blit32To32B,
    blit::blit32To32,
};

const BlitterEntry* findBlitter(FOURCC src, FOURCC dst) {
    for (const BlitterEntry* row = blitters; row->srcBits != 0; ++row)
        if (row->srcFourcc == src && row->dstFourcc == dst) return row;
    return nullptr;
}

DirectBlitFn directBlitOf(const BlitterEntry* row) {
    if (row < blitters || row >= blitters + kBlitterRows) return nullptr;
    return kDirectBlits[row - blitters];
}
