// windows, alarms and screenshot: what the desktop shows and counts.
#include <platform/desktop.h>
#include <platform/machine.h>

#include <cstdio>

#include "commands.h"
#include "internal/desktop_screen.h"
#include "internal/surface_pixels.h"
#include "png_file.h"

namespace platformctl {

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

// The screen of the session in front: the desktop's, since only the desktop has a surface on
// this platform so far.
int screenshotCommand(const Arguments& args) {
    const std::string& path = args[0];
    if (path.size() < 5 || path.compare(path.size() - 4, 4, ".png") != 0)
        return complain("screenshot", "'" + path + "' does not end in .png", 2);
    const platform::ScreenSurface* s = platform::desktopScreen();
    if (!s) return complain("screenshot", "the machine has no screen", 1);
    const platform::presenter::SurfaceView view{s->pixels, s->width, s->height, s->pitchBytes,
                                                s->fourcc};
    if (!platform::presenter::readableFormat(view.fourcc))
        return complain("screenshot", "the screen's pixel format cannot be read", 1);
    std::string error;
    if (!writePng(
            path, s->width, s->height,
            [&](uint32_t y, uint8_t* out) { return platform::presenter::rowToRgb(view, y, out); },
            &error))
        return complain("screenshot", path + ": " + error, 1);
    return 0;
}

}  // namespace platformctl
