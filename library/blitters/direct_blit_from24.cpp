// Direct blitters from 3-byte frames ("RGB3", and "BGR3" through the same routines with the
// same-order and reversed-order ones swapped).
#include "blitters/blit_skeleton.h"
#include "blitters/direct_blitters.h"

using namespace blit;

ULONG DirectBlit24To8(LONG index) {
    return directBlit<FillIndexZero, false>(index);
}
ULONG DirectBlit24To16(LONG index) {
    return directBlit<To565<3, false>, true>(index);
}
ULONG DirectBlit24BTo16(LONG index) {
    return directBlit<To565<3, true>, true>(index);
}
ULONG DirectBlit24To24(LONG index) {
    return directBlit<CopyPixels<3>, false>(index);
}
ULONG DirectBlit24To24B(LONG index) {
    return directBlit<Bytes3<3, 3, true>, false>(index);
}
ULONG DirectBlit24To32(LONG index) {
    return directBlit<Bytes3<3, 4, false>, false>(index);
}
ULONG DirectBlit24To32B(LONG index) {
    return directBlit<Bytes3<3, 4, true>, false>(index);
}
