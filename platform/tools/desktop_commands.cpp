// windows, alarms, screenshot and clipboard: what the desktop shows, holds and counts.
#include <platform/clipboard_image.h>
#include <platform/desktop.h>
#include <platform/errors.h>
#include <platform/fullscreen.h>
#include <platform/machine.h>

#include <cstdio>
#include <cstring>

#include "commands.h"
#include "internal/desktop_screen.h"
#include "internal/png_file.h"
#include "internal/screen_palette.h"
#include "internal/surface_pixels.h"

namespace platformctl {

// Prints one line per window: handle, position, size, flags, title. A window that is framed and
// visible shows "frame,visible", and one with no flag shows "-", which keeps the number of fields
// before the title constant. The title comes last, in quotes, because it may contain spaces.
int windowsCommand(const Arguments&) {
    for (const platform::DesktopWindowInfo& w : platform::desktopWindows()) {
        std::string flags;
        auto flag = [&flags](bool on, const char* name) {
            if (on) flags += (flags.empty() ? "" : ",") + std::string(name);
        };
        flag(w.frame, "frame");
        flag(w.visible, "visible");
        flag(w.active, "active");
        flag(w.minimized, "minimized");
        flag(w.maximized, "maximized");
        flag(w.taskList, "tasklist");
        std::printf("0x%08x %d %d %d %d %s \"%s\"\n", w.hwnd, w.x, w.y, w.cx, w.cy,
                    flags.empty() ? "-" : flags.c_str(), w.title.c_str());
    }
    return 0;
}

int alarmsCommand(const Arguments&) {
    const platform::AlarmCounts a = platform::desktopAlarms();
    std::printf("warning %u\nnote %u\nerror %u\n", a.warning, a.note, a.error);
    return 0;
}

namespace {

// The name needs at least one character before the ending: "a.png" has the required 5, ".png"
// alone is refused. The comparison is case-sensitive, so "a.PNG" is refused too.
bool endsInPng(const std::string& path) {
    return path.size() >= 5 && path.compare(path.size() - 4, 4, ".png") == 0;
}

}  // namespace

// Waits for the screen (the desktop or a full-screen mode) to change N more times: a script that
// moved the pointer or pressed a key waits here until the program has shown frames made after it.
int framesCommand(const Arguments& args) {
    // The timeout message spells this limit out as "10 s", so the two must change together.
    constexpr ULONG kLimitMs = 10000;
    // The upper bound also guarantees that the count fits the uint32_t it is cast to.
    const auto count = parseNumber(args[0], 1, 1000000);
    if (!count) return complain("frames", "'" + args[0] + "' is not a count from 1 to 1000000", 2);
    const APIRET rc = platform::waitScreenChanges(static_cast<uint32_t>(*count), kLimitMs);
    if (rc == ERROR_TIMEOUT)
        return complain("frames", "the screen did not change " + args[0] + " times in 10 s", 1);
    if (rc != NO_ERROR) return complain("frames", "error " + std::to_string(rc), 1);
    return 0;
}

// The screen of the session in front: a full-screen session's mode or the desktop, each at 8
// bits through the palette it shows.
int screenshotCommand(const Arguments& args) {
    const std::string& path = args[0];
    if (!endsInPng(path)) return complain("screenshot", "'" + path + "' does not end in .png", 2);
    // Asked once and used for both full-screen calls below, so that they concern the same session
    // even if another comes to the front meanwhile.
    const ULONG front = platform::foregroundSession();
    // The surface and the palette are declared outside the branches because view is built from
    // them and is read until writePng() returns.
    platform::FullScreenSurface mode;
    platform::presenter::SurfaceView view;
    uint32_t desktopPalette[256];
    // Stays 0 when the desktop is in front; the exits after the branches pass it to the release
    // call whichever branch ran.
    uint32_t mapped = 0;
    if (platform::fullScreenSessionActive(front)) {
        // The order matters: the first call fills in mode, whose address the second one maps.
        if (!platform::fullScreenSurface(front, &mode) ||
            !platform::mapFullScreenSurface(mode.address))
            return complain("screenshot", "the full-screen session in front has no mode set", 1);
        mapped = mode.address;
        view = {mode.pixels, mode.width, mode.height, mode.pitchBytes, mode.fourcc, mode.palette};
    } else {
        const platform::ScreenSurface* s = platform::desktopScreen();
        if (!s) return complain("screenshot", "the machine has no screen", 1);
        platform::screenPalette(desktopPalette);
        view = {s->pixels, s->width, s->height, s->pitchBytes, s->fourcc, desktopPalette};
    }
    // Checked before writePng(), so an unreadable format ends the command before any writing
    // starts.
    if (!platform::presenter::readableFormat(view.fourcc)) {
        platform::releaseFullScreenSurface(mapped);
        return complain("screenshot", "the screen's pixel format cannot be read", 1);
    }
    std::string error;
    // Rows are converted as writePng() asks for them, so no RGB copy of the whole screen is built
    // here.
    const bool written = platform::png::writePng(
        path, view.width, view.height,
        [&](uint32_t y, uint8_t* out) { return platform::presenter::rowToRgb(view, y, out); },
        &error);
    // The row callback reads the mapped pixels, so the release has to follow the writing; it
    // precedes the result check so that a failed write releases them as well.
    platform::releaseFullScreenSurface(mapped);
    if (!written) return complain("screenshot", path + ": " + error, 1);
    return 0;
}

// The bitmap on the machine's clipboard, as it is (24 bits, its own size).
int clipboardCommand(const Arguments& args) {
    const std::string& path = args[0];
    if (!endsInPng(path)) return complain("clipboard", "'" + path + "' does not end in .png", 2);
    platform::ClipboardImage image;
    if (!platform::readClipboardImage(&image))
        return complain("clipboard", "the clipboard holds no bitmap", 1);
    std::string error;
    // Widening before the multiplication makes the product a size_t. Rows are packed without
    // padding: at a width of 640 a row takes 1920 bytes and row 2 starts at byte 3840.
    const size_t rowBytes = size_t{image.width} * 3;
    const bool written = platform::png::writePng(
        path, image.width, image.height,
        [&](uint32_t y, uint8_t* out) {
            std::memcpy(out, image.rgb.data() + y * rowBytes, rowBytes);
            return true;
        },
        &error);
    if (!written) return complain("clipboard", path + ": " + error, 1);
    return 0;
}

}  // namespace platformctl
