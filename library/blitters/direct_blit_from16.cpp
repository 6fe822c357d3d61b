// Direct blitters from "R565" frames.
#include "blitters/blit_skeleton.h"
#include "blitters/direct_blitters.h"

using namespace blit;

ULONG DirectBlit16To8(LONG index) {
    return directBlit<FillIndexZero, false>(index);
}
ULONG DirectBlit16To16(LONG index) {
    return directBlit<CopyPixels<2>, true>(index);
}
ULONG DirectBlit16To24(LONG index) {
    return directBlit<From565<3, false>, false>(index);
}
ULONG DirectBlit16To24B(LONG index) {
    return directBlit<From565<3, true>, false>(index);
}
ULONG DirectBlit16To32(LONG index) {
    return directBlit<From565<4, false>, false>(index);
}
ULONG DirectBlit16To32B(LONG index) {
    return directBlit<From565<4, true>, false>(index);
}
