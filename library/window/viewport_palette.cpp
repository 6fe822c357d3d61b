// Changing the shown part of the frame and the 8-bit palette while the session runs.
#include <platform/pm.h>

#include "link/server_link.h"
#include "state/client.h"
#include "state/frame_format.h"
#include "state/palette.h"

namespace zentravo {

extern "C" KVC_API void KVC_setViewPort(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                        int32_t force) {
    const Viewport old = currentViewport();
    // Any 32-bit corners are taken: their differences are formed in 64 bits.
    const auto span = [](int32_t from, int32_t to) { return int64_t{to} - int64_t{from}; };
    const bool resized =
        span(x1, x2) != span(old.x1, old.x2) || span(y1, y2) != span(old.y1, old.y2);
    storeViewport(x1, y1, x2, y2, mglclient.frameWidth, mglclient.frameHeight);
    const HWND client = sharedLoad(mglclient.hwndClient);
    if (!resized) {
        WinPostMsg(client, WM_VRNENABLED, nullptr, nullptr);
        return;
    }
    const auto sx = static_cast<USHORT>(sharedLoad(viewportState.xScale));
    const auto sy = static_cast<USHORT>(sharedLoad(viewportState.yScale));
    WinPostMsg(client, WM_SET_SCALE, MPFROM2SHORT(sx, sy), nullptr);
    // A viewport larger than the mode, or force, calls for another full-screen mode.
    if (!sharedLoad(sessionFlags.serverUp)) return;
    const Viewport now = currentViewport();
    if (now.x2 - now.x1 >= sharedLoad(mglclient.fsWidth) ||
        now.y2 - now.y1 >= sharedLoad(mglclient.fsHeight) || force) {
        if (sharedLoad(mglclient.fullScreenActive))
            reselectServerMode();
        else
            sharedStore(mglclient.reselectPending, 1);
    }
}

// The palette is the library's own (state/palette.h): the game's thread never writes the
// server's request record. The flag is raised after the entry is stored, so whoever takes the
// flag finds the entry.
extern "C" KVC_API void KVC_setColor(int32_t index, int32_t red, int32_t green, int32_t blue) {
    if (!mglclient.packet) return;  // no session
    if (!setPaletteEntry(index, static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                         static_cast<uint8_t>(blue)))
        return;
    sharedStore(mglclient.paletteChanged, 1);
}

extern "C" KVC_API void KVC_getColor(int32_t index, int32_t* red, int32_t* green, int32_t* blue) {
    uint32_t entry = 0;
    if (!mglclient.packet || !paletteEntry(index, &entry)) return;
    if (red) *red = static_cast<int32_t>(entry >> 16 & 0xFF);
    if (green) *green = static_cast<int32_t>(entry >> 8 & 0xFF);
    if (blue) *blue = static_cast<int32_t>(entry & 0xFF);
}

}  // namespace zentravo
