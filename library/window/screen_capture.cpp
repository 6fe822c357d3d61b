// WM_CAPTURE: the viewport of the frame buffer, converted to a 24-bit bitmap, onto the
// machine's clipboard, with an alarm for success or failure (a bitmap that cannot be made, or a
// clipboard held open elsewhere, is a logged failure). It reads the client's frame, not the
// screen, so it works the same in the window and in full screen.
#include <platform/pm.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "blitters/unordered_frame_reads.h"
#include "state/client.h"
#include "state/frame_format.h"
#include "state/mutex_hold.h"
#include "state/palette.h"
#include "window/window.h"

namespace zentravo {

namespace {

// Converts count frame pixels from src into blue, green, red bytes at out.
using RowConversion = void (*)(const uint8_t* src, int32_t count, const uint8_t* palette,
                               uint8_t* out);

uint16_t word16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void from565(const uint8_t* src, int32_t count, const uint8_t*, uint8_t* out) {
    for (int32_t i = 0; i < count; ++i, src += 2, out += 3) {
        const uint16_t p = word16(src);
        out[0] = static_cast<uint8_t>((p & 0x1F) << 3);
        out[1] = static_cast<uint8_t>(((p >> 5) & 0x3F) << 2);
        out[2] = static_cast<uint8_t>((p >> 11) << 3);
    }
}

// 24-bit pixels are copied as they are, whatever the order of their colours.
void from24(const uint8_t* src, int32_t count, const uint8_t*, uint8_t* out) {
    std::memcpy(out, src, static_cast<size_t>(count) * 3);
}

void from32(const uint8_t* src, int32_t count, const uint8_t*, uint8_t* out) {
    for (int32_t i = 0; i < count; ++i, src += 4, out += 3) {
        out[0] = src[0];
        out[1] = src[1];
        out[2] = src[2];
    }
}

// Palette entries are blue, green, red, spare.
void fromIndex(const uint8_t* src, int32_t count, const uint8_t* palette, uint8_t* out) {
    for (int32_t i = 0; i < count; ++i, out += 3) {
        const uint8_t* entry = palette + 4 * src[i];
        out[0] = entry[0];
        out[1] = entry[1];
        out[2] = entry[2];
    }
}

RowConversion conversionFor(int32_t depth) {
    switch (depth) {
        case 16:
            return from565;
        case 24:
            return from24;
        case 32:
            return from32;
        default:
            return fromIndex;
    }
}

// The viewport as bitmap data: rows bottom first, padded with zeros to 4 bytes. Columns that
// lie beyond the frame's right edge (a viewport that starts at the last column is made two
// wide) stay black rather than being read from outside the frame.
std::vector<uint8_t> viewportPixels(const Viewport& v, uint32_t rowBytes) {
    const int32_t w = v.x2 - v.x1 + 1;
    const int32_t h = v.y2 - v.y1 + 1;
    const int32_t inside = std::min(v.x2, mglclient.frameWidth - 1) - v.x1 + 1;
    const int32_t depth = mglclient.frameDepth;
    const auto bytesPerPixel = static_cast<size_t>(std::max(1, frameBytesPerPixel(depth)));
    uint8_t palette[kPaletteBytes];
    copyPalette(palette);
    const RowConversion convert = conversionFor(depth);
    const uint8_t* frame = mglclient.frameBuffer;
    std::vector<uint8_t> data(static_cast<size_t>(rowBytes) * h, 0);
    // The game may be drawing its next frame meanwhile: like a blit, the capture takes the
    // pixels as they stand (it may tear, never break).
    const UnorderedFrameReads frameReads;
    for (int32_t y = v.y1; y <= v.y2; ++y) {
        const uint8_t* src =
            frame + (static_cast<size_t>(y) * mglclient.frameWidth + v.x1) * bytesPerPixel;
        uint8_t* out = data.data() + static_cast<size_t>(h - 1 - (y - v.y1)) * rowBytes;
        if (inside > 0) convert(src, std::min(w, inside), palette, out);
    }
    return data;
}

}  // namespace

std::optional<MRESULT> captureToClipboard() {
    const HWND client = sharedLoad(mglclient.hwndClient);
    const HAB hab = WinQueryAnchorBlock(client);
    DEVOPENSTRUC open{nullptr, "DISPLAY", nullptr, nullptr, nullptr};
    const HDC dc = DevOpenDC(hab, OD_MEMORY, "*", 5, &open, 0);
    SIZEL size{0, 0};
    const HPS ps = GpiCreatePS(hab, dc, &size, PU_PELS | GPIA_ASSOC);

    BITMAPINFOHEADER2 header{};
    std::vector<uint8_t> data;
    {
        // KVC_reinit swaps the frame under sessionLocks.offsetMaps and cuts the viewport to the new
        // frame only afterwards: the frame is read under the mutex, through a viewport that fits
        // it.
        const MutexHold hold(sessionLocks.offsetMaps);
        const Viewport v =
            clampViewport(currentViewport(), mglclient.frameWidth, mglclient.frameHeight);
        header.cbFix = sizeof header;
        header.cPlanes = 1;
        header.cBitCount = 24;
        // A viewport that lies outside the frame has no pixels: the bitmap of size 0 is
        // refused below, as any bitmap that cannot be made.
        if (v.x2 >= v.x1 && v.y2 >= v.y1) {
            header.cx = static_cast<ULONG>(v.x2 - v.x1 + 1);
            header.cy = static_cast<ULONG>(v.y2 - v.y1 + 1);
            data = viewportPixels(v, (header.cx * 3 + 3) & ~3u);
        }
    }
    const HBITMAP bitmap = GpiCreateBitmap(ps, &header, CBM_INIT, data.data(), &header);
    data = {};

    // A capture that fails sounds the error alarm and ends here, without default processing.
    const auto failed = [&] {
        WinAlarm(HWND_DESKTOP, WA_ERROR);
        GpiDestroyPS(ps);
        DevCloseDC(dc);
        return MRESULT{nullptr};
    };
    if (!bitmap) {
        kvcLogNoFlush("Error capturing bitmap!  GpiCreateBitmap error 0x%lx.\n",
                      static_cast<unsigned long>(WinGetLastError(hab)));
        return failed();
    }
    // Another process (or thread) may hold the clipboard open: then the bitmap reaches nobody.
    bool placed = false;
    ERRORID why = 0;
    if (WinOpenClipbrd(hab)) {
        WinSetClipbrdOwner(hab, client);
        WinEmptyClipbrd(hab);
        placed = WinSetClipbrdData(hab, bitmap, CF_BITMAP, CFI_HANDLE);
        if (placed)
            WinAlarm(HWND_DESKTOP, WA_WARNING);
        else
            why = WinGetLastError(hab);
        WinSetClipbrdOwner(hab, NULLHANDLE);
        WinCloseClipbrd(hab);
    } else {
        why = WinGetLastError(hab);
    }
    if (!placed) {
        // A bitmap the clipboard did not take would stay in the arena.
        GpiDeleteBitmap(bitmap);
        kvcLog("Error capturing bitmap!  The clipboard did not take it (error 0x%lx).\n",
               static_cast<unsigned long>(why));
        return failed();
    }
    GpiDestroyPS(ps);
    DevCloseDC(dc);
    return std::nullopt;
}

}  // namespace zentravo
