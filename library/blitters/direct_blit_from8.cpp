// Direct blitters from "LUT8" frames: the index itself onto 8-bit screens, else the colour of
// its palette entry.
#include "blitters/blit_skeleton.h"
#include "blitters/direct_blitters.h"

using namespace blit;

ULONG DirectBlit8To8(LONG index) {
    return directBlit<CopyPixels<1>, false>(index);
}
ULONG DirectBlit8To16(LONG index) {
    return directBlit<PaletteLookup<2, false>, true>(index);
}
ULONG DirectBlit8To24(LONG index) {
    return directBlit<PaletteLookup<3, false>, false>(index);
}
ULONG DirectBlit8To24B(LONG index) {
    return directBlit<PaletteLookup<3, true>, false>(index);
}
ULONG DirectBlit8To32(LONG index) {
    return directBlit<PaletteLookup<4, false>, false>(index);
}
ULONG DirectBlit8To32B(LONG index) {
    return directBlit<PaletteLookup<4, true>, false>(index);
}
