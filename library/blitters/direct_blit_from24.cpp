// Direct blitters from 3-byte frames ("RGB3", and "BGR3" through the same routines with the
// same-order and reversed-order ones swapped; onto 8- and 16-bit screens a "BGR3" frame has
// routines of its own).
#include "blitters/blit_skeleton.h"
#include "blitters/direct_blitters.h"

namespace zentravo {

namespace blit {

ULONG blit24To8(const BlitContext& c) {
    return directBlit<NearestEntry<3, false>, false>(c);
}
ULONG blit24BTo8(const BlitContext& c) {
    return directBlit<NearestEntry<3, true>, false>(c);
}
ULONG blit24To16(const BlitContext& c) {
    return directBlit<To565<3, false>, true>(c);
}
ULONG blit24BTo16(const BlitContext& c) {
    return directBlit<To565<3, true>, true>(c);
}
ULONG blit24To24(const BlitContext& c) {
    return directBlit<CopyPixels<3>, false>(c);
}
ULONG blit24To24B(const BlitContext& c) {
    return directBlit<Bytes3<3, 3, true>, false>(c);
}
ULONG blit24To32(const BlitContext& c) {
    return directBlit<Bytes3<3, 4, false>, false>(c);
}
ULONG blit24To32B(const BlitContext& c) {
    return directBlit<Bytes3<3, 4, true>, false>(c);
}

}  // namespace blit

}  // namespace zentravo
