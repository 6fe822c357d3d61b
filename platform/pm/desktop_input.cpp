// The machine side of the desktop: any process writes input into the machine's ring and reads
// what PM publishes there (pointer, constraint, alarms, windows).
#include <platform/desktop.h>
#include <platform/latency_trace.h>
#include <platform/pm.h>

#include <algorithm>
#include <cstring>

#include "internal/desktop_screen.h"
#include "internal/machine.h"
#include "internal/wait.h"

namespace platform {
namespace {

// Passes input to PM and reads back its state through the shared machine segment. The inject
// functions all append to one ring through writeInput(), which advances inputWritten and wakes
// those waiting on inputSeq; waitDesktopInputRouted() then watches inputRouted catch up. Both
// counters run on freely and are compared by difference, with only the ring index reduced to the
// capacity. The pointer, constraint and alarm values are single atomics, while the ring's writers
// and the window list use the machine lock. Without a segment the calls return false, zero or
// empty results.
bool writeInput(uint32_t kind, int32_t a, int32_t b) {
    MachineSegment* m = machine();
    if (!m) return false;
    DesktopState& d = m->display.desktop;
    {
        MachineLock lock;
        uint32_t written = d.inputWritten.load();
        // Unsigned subtraction stays right when the counter wraps: written 5 and routed 0xFFFFFFFE
        // make 7 waiting entries. A full ring refuses new input and overwrites nothing.
        if (written - d.inputRouted.load() >= kDesktopInputCapacity) return false;
        d.input[written % kDesktopInputCapacity] = {kind, a, b};
        // Stored after the entry, with release order, so a reader that acquires the new count also
        // sees the entry it covers.
        d.inputWritten.store(written + 1, std::memory_order_release);
    }
    // A key press is where the road of a game's answer starts: marked before PM can take it.
    if (kind == kInputKey && b) traceLatencyHop(LatencyHop::MachineInputWritten);
    bumpAndWake(d.inputSeq);
    return true;
}

struct ScreenSize {
    uint32_t cx, cy;
};
ScreenSize screenSize() {
    const ScreenSurface* s = desktopScreen();
    // Before there is a screen surface, 1024 by 768 stands in, so the constraint code still has
    // limits to work with.
    return s ? ScreenSize{s->width, s->height} : ScreenSize{1024, 768};
}

}  // namespace

bool injectKey(uint8_t pmScanCode, bool pressed) {
    return writeInput(kInputKey, pmScanCode, pressed);
}
bool injectPointerTo(int32_t x, int32_t y) {
    return writeInput(kInputPointerTo, x, y);
}
bool injectPointerBy(int32_t dx, int32_t dy) {
    return writeInput(kInputPointerBy, dx, dy);
}
bool injectButton(int button, bool pressed) {
    if (button < 1 || button > 3) return false;
    return writeInput(kInputButton, button, pressed);
}

uint32_t desktopHostPid() {
    MachineSegment* m = machine();
    return m ? m->display.desktopHostPid.load() : 0;
}

bool desktopHosted() {
    return processRunning(desktopHostPid());
}

// Waits in short slices: a host that ends routes nothing more, and one that is killed wakes
// nobody, so each slice looks whether the host that was there at the start still is.
bool waitDesktopInputRouted(uint32_t timeoutMs) {
    constexpr uint32_t kHostCheckMs = 100;
    MachineSegment* m = machine();
    if (!m) return false;
    DesktopState& d = m->display.desktop;
    Deadline deadline = Deadline::after(timeoutMs);
    // The target is fixed at the start, so input written later by anyone does not lengthen the
    // wait.
    const uint32_t target = d.inputWritten.load();
    const uint32_t host = m->display.desktopHostPid.load();
    for (;;) {
        uint32_t routed = d.inputRouted.load();
        // The signed difference copes with wrapping: for target 2, routed 0xFFFFFFFF gives -3 and
        // waits, while 3 gives 1 and is done. Tested before the deadline, so input already routed
        // succeeds even with no time left.
        if (static_cast<int32_t>(routed - target) >= 0) return true;
        if (deadline.passed() || m->display.desktopHostPid.load() != host || !processRunning(host))
            return false;
        Deadline slice = Deadline::after(kHostCheckMs);
        // The last slice is cut to the time left: a timeout of 250 ms waits 100, 100 and then 50.
        if (!deadline.infinite && deadline.ns < slice.ns) slice = deadline;
        if (waitWord(d.inputRouted, routed, slice) == WaitResult::Killed) return false;
    }
}

bool queryPointerConstraint(uint16_t rect[4]) {
    MachineSegment* m = machine();
    if (!m || !rect) return false;
    uint64_t packed = m->display.desktop.pointerConstraint.load();
    ScreenSize size = screenSize();
    // Zero means no constraint, so the whole screen is reported. A stored one cannot be zero,
    // because its right and bottom edges are kept plus one.
    if (packed == 0) {
        rect[0] = rect[1] = 0;
        rect[2] = static_cast<uint16_t>(size.cx - 1);
        rect[3] = static_cast<uint16_t>(size.cy - 1);
        return true;
    }
    rect[0] = static_cast<uint16_t>(packed);
    rect[1] = static_cast<uint16_t>(packed >> 16);
    // The cast keeps the low 16 bits, which drops the bottom edge still sitting above them.
    rect[2] = static_cast<uint16_t>((packed >> 32) - 1);
    rect[3] = static_cast<uint16_t>((packed >> 48) - 1);
    return true;
}

bool setPointerConstraint(const uint16_t rect[4]) {
    MachineSegment* m = machine();
    if (!m || !rect) return false;
    ScreenSize size = screenSize();
    uint32_t x1 = rect[0], y1 = rect[1], x2 = rect[2], y2 = rect[3];
    // The corners are inclusive, so x1 == x2 is a valid column one pixel wide. Reversed corners or
    // a start beyond the screen are refused; an end beyond it is cut back below.
    if (x1 > x2 || y1 > y2 || x1 >= size.cx || y1 >= size.cy) return false;
    x2 = std::min(x2, size.cx - 1);
    y2 = std::min(y2, size.cy - 1);
    DesktopState& d = m->display.desktop;
    // One 64-bit store, so a reader never mixes edges of two constraints. For 0, 0, 1023, 767 the
    // four fields hold 0, 0, 1024 and 768.
    d.pointerConstraint.store(uint64_t{x1} | uint64_t{y1} << 16 | uint64_t{x2 + 1} << 32 |
                              uint64_t{y2 + 1} << 48);
    bumpAndWake(d.pointerSeq);
    // Bring the pointer inside through PM's own path, so windows hear of the move.
    int32_t px = d.pointerX.load(), py = d.pointerY.load();
    // The constraint counts y from the top, the pointer from the bottom: on a screen 768 high, a
    // pointer y of 767 is 0 here. The same sum turns it back for the injection.
    int32_t top = static_cast<int32_t>(size.cy) - 1 - py;  // y downwards
    int32_t nx = std::clamp<int32_t>(px, static_cast<int32_t>(x1), static_cast<int32_t>(x2));
    int32_t ntop = std::clamp<int32_t>(top, static_cast<int32_t>(y1), static_cast<int32_t>(y2));
    if (nx != px || ntop != top) injectPointerTo(nx, static_cast<int32_t>(size.cy) - 1 - ntop);
    return true;
}

DesktopPointer desktopPointer() {
    DesktopPointer p;
    MachineSegment* m = machine();
    if (!m) return p;
    DesktopState& d = m->display.desktop;
    p.x = d.pointerX.load();
    p.y = d.pointerY.load();
    p.shape = d.pointerShape.load();
    p.hidden = p.shape == 0;
    p.captured = d.pointerCaptured.load() != 0;
    queryPointerConstraint(p.constraint);
    return p;
}

std::vector<DesktopWindowInfo> desktopWindows() {
    std::vector<DesktopWindowInfo> out;
    MachineSegment* m = machine();
    if (!m) return out;
    DesktopState& d = m->display.desktop;
    // Held for the whole copy, so the count and the entries belong together.
    MachineLock lock;
    // The second test keeps the loop inside the array whatever count the shared memory holds.
    for (uint32_t i = 0; i < d.windowCount && i < static_cast<uint32_t>(kDesktopWindowsMax); ++i) {
        const DesktopWindowEntry& e = d.windows[i];
        DesktopWindowInfo w;
        w.hwnd = e.hwnd;
        w.x = e.x;
        w.y = e.y;
        w.cx = e.cx;
        w.cy = e.cy;
        w.visible = e.flags & kWindowVisible;
        w.active = e.flags & kWindowActive;
        w.minimized = e.flags & kWindowMinimized;
        w.maximized = e.flags & kWindowMaximized;
        w.taskList = e.flags & kWindowTaskList;
        w.frame = e.flags & kWindowFrame;
        // strnlen stops at the field's size, so a title that fills it with no terminating zero is
        // still read within bounds.
        w.title.assign(e.title, strnlen(e.title, sizeof e.title));
        out.push_back(std::move(w));
    }
    return out;
}

AlarmCounts desktopAlarms() {
    AlarmCounts a;
    MachineSegment* m = machine();
    if (!m) return a;
    // Three separate loads: an alarm raised between them may show in one count and not in another.
    a.warning = m->display.desktop.alarms[WA_WARNING].load();
    a.note = m->display.desktop.alarms[WA_NOTE].load();
    a.error = m->display.desktop.alarms[WA_ERROR].load();
    return a;
}

}  // namespace platform

// Raises no sound itself: it counts the alarm by type and wakes those waiting on alarmSeq. The
// count goes up first, so whoever wakes finds it there.
extern "C" BOOL WinAlarm(HWND, ULONG type) {
    // The type indexes the alarms array, and being unsigned it needs only this upper check.
    if (type > WA_ERROR) return FALSE;
    platform::MachineSegment* m = platform::machine();
    if (!m) return FALSE;
    m->display.desktop.alarms[type].fetch_add(1);
    platform::bumpAndWake(m->display.desktop.alarmSeq);
    return TRUE;
}
