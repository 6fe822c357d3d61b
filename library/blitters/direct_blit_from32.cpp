// Direct blitters from 4-byte frames ("RGB4", and "BGR4" through the same routines with the
// same-order and reversed-order ones swapped). Only the plain copy keeps the fourth byte.
#include "blitters/blit_skeleton.h"
#include "blitters/direct_blitters.h"

using namespace blit;

ULONG DirectBlit32To8(LONG index) {
    return directBlit<FillIndexZero, false>(index);
}
ULONG DirectBlit32To16(LONG index) {
    return directBlit<To565<4, false>, true>(index);
}
ULONG DirectBlit32BTo16(LONG index) {
    return directBlit<To565<4, true>, true>(index);
}
ULONG DirectBlit32To24(LONG index) {
    return directBlit<Bytes3<4, 3, false>, false>(index);
}
ULONG DirectBlit32To24B(LONG index) {
    return directBlit<Bytes3<4, 3, true>, false>(index);
}
ULONG DirectBlit32To32(LONG index) {
    return directBlit<CopyPixels<4>, false>(index);
}
ULONG DirectBlit32To32B(LONG index) {
    return directBlit<Bytes3<4, 4, true>, false>(index);
}
