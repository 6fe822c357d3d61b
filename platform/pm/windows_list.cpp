// Publishes the top-level windows to the machine, for tools that list them; whenever they
// change, the active one may have changed too, and with it the screen's palette.
#include <cstdio>

#include "internal/machine.h"
#include "internal/pm_active_palette.h"
#include "internal/pm_state.h"
#include "internal/pm_window_publishing.h"
#include "internal/wait.h"

namespace platform::pm {

// Reads windows and layout without taking s.lock itself; the callers in the window tree code hold
// it.
void publishWindows(State& s) {
    MachineSegment* m = machine();
    if (!m) return;
    DesktopState& d = m->display.desktop;
    {
        MachineLock lock;
        uint32_t count = 0;
        if (const Node* desk = s.layout.find(s.layout.desktop)) {
            for (HWND h : desk->children) {
                // The walk runs front to back, so when the table is full it is the rearmost
                // windows that are left out.
                if (count >= static_cast<uint32_t>(kDesktopWindowsMax)) break;
                const Node* n = s.layout.find(h);
                Window* w = s.window(h);
                // count has not advanced yet, so a skipped child leaves no gap in the table.
                if (!n || !w) continue;
                DesktopWindowEntry& e = d.windows[count++];
                e.hwnd = h;
                e.x = n->x;
                e.y = n->y;
                e.cx = n->cx;
                e.cy = n->cy;
                uint32_t flags = 0;
                if (n->visible) flags |= kWindowVisible;
                if (s.active == h) flags |= kWindowActive;
                if (n->minimized) flags |= kWindowMinimized;
                if (n->maximized) flags |= kWindowMaximized;
                if (n->frameFlags & FCF_TASKLIST) flags |= kWindowTaskList;
                if (n->isFrame) flags |= kWindowFrame;
                e.flags = flags;
                // A title longer than the field is cut and still ends in a zero byte.
                std::snprintf(e.title, sizeof e.title, "%s", w->text.c_str());
            }
        }
        d.windowCount = count;
    }
    // Bumped after the table and its count are complete, and outside the MachineLock scope, so a
    // woken reader finds the new list.
    bumpAndWake(d.windowsSeq);
    showActivePalette(s);
}

}  // namespace platform::pm
