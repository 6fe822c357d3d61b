// Direct blitters from 4-byte frames ("RGB4", and "BGR4" through the same routines with the
// same-order and reversed-order ones swapped; onto 8- and 16-bit screens a "BGR4" frame has
// routines of its own). Only the plain copy keeps the fourth byte.
#include "blitters/blit_skeleton.h"
#include "blitters/direct_blitters.h"

namespace zentravo {

namespace blit {

ULONG blit32To8(const BlitContext& c) {
    return directBlit<NearestEntry<4, false>, false>(c);
}
ULONG blit32BTo8(const BlitContext& c) {
    return directBlit<NearestEntry<4, true>, false>(c);
}
ULONG blit32To16(const BlitContext& c) {
    return directBlit<To565<4, false>, true>(c);
}
ULONG blit32BTo16(const BlitContext& c) {
    return directBlit<To565<4, true>, true>(c);
}
ULONG blit32To24(const BlitContext& c) {
    return directBlit<Bytes3<4, 3, false>, false>(c);
}
ULONG blit32To24B(const BlitContext& c) {
    return directBlit<Bytes3<4, 3, true>, false>(c);
}
ULONG blit32To32(const BlitContext& c) {
    return directBlit<CopyPixels<4>, false>(c);
}
ULONG blit32To32B(const BlitContext& c) {
    return directBlit<Bytes3<4, 4, true>, false>(c);
}

}  // namespace blit

}  // namespace zentravo
