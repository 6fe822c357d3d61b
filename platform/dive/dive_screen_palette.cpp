// The palette of an 8-bit screen through DIVE: colours realised for the caller's windows, and
// the colours the screen shows now.
#include <platform/dive.h>

#include <algorithm>

#include "dive_instances.h"
#include "internal/desktop_screen.h"
#include "internal/palette_realisation.h"
#include "internal/screen_palette.h"

using namespace platform;
using namespace platform::dive;

namespace {

bool validRange(ULONG first, ULONG count) {
    return first <= 256 && count <= 256 - first;
}

}  // namespace

extern "C" {

APIRET DiveSetDestinationPalette(HDIVE dive, ULONG first, ULONG count, const BYTE* entries) {
    InstanceGuard in(dive);
    if (!in) return ERROR_INVALID_HANDLE;
    if (in->screen->fourcc != FOURCC_LUT8) return ERROR_NOT_SUPPORTED;
    if (!entries) {
        if (in->realising) realisePalette(dive, nullptr);
        in->realising = false;
        return NO_ERROR;
    }
    if (!validRange(first, count)) return ERROR_INVALID_PARAMETER;
    uint32_t colours[256];
    std::copy(std::begin(in->realised), std::end(in->realised), colours);
    for (ULONG i = 0; i < count; ++i) {
        const BYTE* e = entries + 4 * i;
        colours[first + i] = uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
    }
    // PM's lock is taken inside the instance's; PM never calls DIVE, so never the other way.
    in->realising = realisePalette(dive, colours);
    if (!in->realising) return ERROR_INVALID_FUNCTION;
    std::copy(std::begin(colours), std::end(colours), in->realised);
    return NO_ERROR;
}

APIRET DiveQueryDestinationPalette(HDIVE dive, ULONG first, ULONG count, BYTE* entries) {
    InstanceGuard in(dive);
    if (!in) return ERROR_INVALID_HANDLE;
    if (in->screen->fourcc != FOURCC_LUT8) return ERROR_NOT_SUPPORTED;
    if (!validRange(first, count) || (count && !entries)) return ERROR_INVALID_PARAMETER;
    uint32_t shown[256];
    screenPalette(shown);
    for (ULONG i = 0; i < count; ++i) {
        const uint32_t c = shown[first + i];
        BYTE* e = entries + 4 * i;
        e[0] = static_cast<BYTE>(c);
        e[1] = static_cast<BYTE>(c >> 8);
        e[2] = static_cast<BYTE>(c >> 16);
        e[3] = 0;
    }
    return NO_ERROR;
}

}  // extern "C"
