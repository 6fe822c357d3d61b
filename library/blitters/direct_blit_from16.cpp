// Direct blitters from "R565" frames.
#include "blitters/blit_skeleton.h"
#include "blitters/direct_blitters.h"

namespace zentravo {

namespace blit {

// Draws 16-bit frames by picking, for each screen format, a pixel conversion and handing the
// context to the shared directBlit, whose result is returned unchanged.
ULONG blit16To8(const BlitContext& c) {
    return directBlit<NearestEntry<2, false>, false>(c);
}
ULONG blit16To16(const BlitContext& c) {
    // The second argument is true here alone, as this is the one 16-bit screen in the group.
    return directBlit<CopyPixels<2>, true>(c);
}
ULONG blit16To24(const BlitContext& c) {
    return directBlit<From565<3, false>, false>(c);
}
ULONG blit16To24B(const BlitContext& c) {
    return directBlit<From565<3, true>, false>(c);
}
ULONG blit16To32(const BlitContext& c) {
    return directBlit<From565<4, false>, false>(c);
}
ULONG blit16To32B(const BlitContext& c) {
    return directBlit<From565<4, true>, false>(c);
}

}  // namespace blit

}  // namespace zentravo
