// Direct blitters from "LUT8" frames: the index itself onto 8-bit screens, else the colour of
// its palette entry.
#include "blitters/blit_skeleton.h"
#include "blitters/direct_blitters.h"

namespace zentravo {

namespace blit {

ULONG blit8To8(const BlitContext& c) {
    return directBlit<CopyPixels<1>, false>(c);
}
ULONG blit8To16(const BlitContext& c) {
    return directBlit<PaletteLookup<2, false>, true>(c);
}
ULONG blit8To24(const BlitContext& c) {
    return directBlit<PaletteLookup<3, false>, false>(c);
}
ULONG blit8To24B(const BlitContext& c) {
    return directBlit<PaletteLookup<3, true>, false>(c);
}
ULONG blit8To32(const BlitContext& c) {
    return directBlit<PaletteLookup<4, false>, false>(c);
}
ULONG blit8To32B(const BlitContext& c) {
    return directBlit<PaletteLookup<4, true>, false>(c);
}

}  // namespace blit

}  // namespace zentravo
