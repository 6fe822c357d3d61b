// The input router: a thread of the process that hosts the desktop. It sleeps on the machine's
// input ring and turns each event into PM messages at once: keys into WM_CHAR for the focus
// window, pointer motion (kept inside the constraint rectangle) into WM_MOUSEMOVE and buttons
// into WM_BUTTONn* for the capture window or the window under the pointer. A writer in the same
// process (the presenter) may route what it wrote itself, on its own thread, rather than wait
// for the router thread to wake: one router at a time, in the ring's order.
#include <algorithm>
#include <array>
#include <mutex>
#include <thread>

#include "internal/key_translation.h"
#include "internal/machine.h"
#include "internal/pm_input_router.h"
#include "internal/pm_message_queue.h"
#include "internal/pm_pointer.h"
#include "internal/pm_state.h"
#include "internal/wait.h"

namespace platform::pm {
namespace {

constexpr uint64_t kDoubleClickMs = 500;
constexpr LONG kDoubleClickDistance = 4;

struct RouterState {
    std::array<bool, 256> down{};
    struct Click {
        uint64_t time = 0;
        POINTL at{};
        bool armed = false;
    };
    std::array<Click, 4> lastClick{};
};

struct Router {
    std::mutex lifecycle;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex routing;    // held while an event is routed; guards everything below
    bool running = false;  // the router thread is up: this process hosts the desktop
    RouterState state;
};
Router& router() {
    static Router* r = new Router;
    return *r;
}

USHORT modifierFlags(const RouterState& r) {
    USHORT f = 0;
    if (r.down[kScanLeftShift] || r.down[kScanRightShift]) f |= KC_SHIFT;
    if (r.down[kScanLeftCtrl] || r.down[kScanRightCtrl]) f |= KC_CTRL;
    if (r.down[kScanLeftAlt] || r.down[kScanRightAlt]) f |= KC_ALT;
    return f;
}

void routeKey(RouterState& r, uint8_t scan, bool pressed) {
    bool wasDown = r.down[scan];
    r.down[scan] = pressed;
    USHORT flags = KC_SCANCODE | modifierFlags(r);
    if (wasDown) flags |= KC_PREVDOWN;
    if (!pressed) flags |= KC_KEYUP;
    KeyMeaning k = keyMeaning(scan);
    USHORT ch = 0;
    if (k.virtualKey) flags |= KC_VIRTUALKEY;
    char c = (flags & KC_SHIFT) ? k.shifted : k.plain;
    if (c && !(flags & (KC_CTRL | KC_ALT))) {
        flags |= KC_CHAR;
        ch = static_cast<unsigned char>(c);
    }
    MPARAM mp1 = MPFROMLONG(static_cast<ULONG>(flags) | 1u << 16 | static_cast<ULONG>(scan) << 24);
    MPARAM mp2 = MPFROM2SHORT(ch, k.virtualKey);
    State& s = state();
    std::lock_guard guard(s.lock);
    if (s.focus) postLocked(s, s.focus, WM_CHAR, mp1, mp2);
}

// Applies the constraint rectangle. An axis on which the pointer is already outside the
// rectangle (a program may put it anywhere) moves freely until it comes back in; otherwise
// motion stops at the rectangle's edges.
POINTL constrain(const DesktopState& d, LONG screenCy, POINTL from, POINTL to, bool absolute) {
    uint64_t packed = d.pointerConstraint.load();
    if (!packed) return to;
    LONG x1 = static_cast<LONG>(packed & 0xFFFF), y1 = static_cast<LONG>((packed >> 16) & 0xFFFF);
    LONG x2 = static_cast<LONG>((packed >> 32) & 0xFFFF) - 1;
    LONG y2 = static_cast<LONG>((packed >> 48) & 0xFFFF) - 1;
    // To PM's orientation: screen row r is y = screenCy - 1 - r.
    LONG bottom = screenCy - 1 - y2, top = screenCy - 1 - y1;
    auto axis = [absolute](LONG was, LONG want, LONG lo, LONG hi) {
        if (!absolute && (was < lo || was > hi)) return want;
        return std::clamp(want, lo, hi);
    };
    return {axis(from.x, to.x, x1, x2), axis(from.y, to.y, bottom, top)};
}

void routePointer(const DesktopState& d, POINTL to, bool absolute) {
    LONG screenCy;
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        screenCy = s.screenCy;
    }
    POINTL from = pointerPosition();
    to = constrain(d, screenCy, from, to, absolute);
    movePointer(to.x, to.y);
}

void routeButton(RouterState& r, int button, bool pressed) {
    static constexpr ULONG downMsg[] = {0, WM_BUTTON1DOWN, WM_BUTTON2DOWN, WM_BUTTON3DOWN};
    static constexpr ULONG upMsg[] = {0, WM_BUTTON1UP, WM_BUTTON2UP, WM_BUTTON3UP};
    static constexpr ULONG dblMsg[] = {0, WM_BUTTON1DBLCLK, WM_BUTTON2DBLCLK, WM_BUTTON3DBLCLK};
    POINTL at = pointerPosition();
    ULONG msg = pressed ? downMsg[button] : upMsg[button];
    if (pressed) {
        // The second press of a quick double click becomes the double-click message.
        RouterState::Click& last = r.lastClick[button];
        uint64_t now = monotonicMs();
        bool dbl = last.armed && now - last.time <= kDoubleClickMs &&
                   std::abs(at.x - last.at.x) <= kDoubleClickDistance &&
                   std::abs(at.y - last.at.y) <= kDoubleClickDistance;
        if (dbl) {
            msg = dblMsg[button];
            last.armed = false;
        } else {
            last = {now, at, true};
        }
    }
    State& s = state();
    std::lock_guard guard(s.lock);
    postPointerMessage(s, msg, at);
}

// Routes the oldest event waiting in the ring; `routing` is held. False when none waits.
bool routeNext(Router& self, DesktopState& d) {
    const uint32_t routed = d.inputRouted.load();
    if (routed == d.inputWritten.load(std::memory_order_acquire)) return false;
    DesktopInputEvent e = d.input[routed % kDesktopInputCapacity];
    RouterState& r = self.state;
    switch (e.kind) {
        case kInputKey:
            if (e.a >= 0 && e.a <= 0xFF) routeKey(r, static_cast<uint8_t>(e.a), e.b != 0);
            break;
        case kInputPointerTo:
            routePointer(d, {e.a, e.b}, true);
            break;
        case kInputPointerBy: {
            POINTL p = pointerPosition();
            routePointer(d, {p.x + e.a, p.y + e.b}, false);
            break;
        }
        case kInputButton:
            if (e.a >= 1 && e.a <= 3) routeButton(r, e.a, e.b != 0);
            break;
        default:
            break;  // unknown kinds are skipped
    }
    d.inputRouted.store(routed + 1, std::memory_order_release);
    wakeWord(d.inputRouted);
    return true;
}

void routerMain() {
    MachineSegment* m = machine();
    if (!m) return;
    DesktopState& d = m->display.desktop;
    Router& self = router();
    for (;;) {
        // The sequence is read before the stop flag: a stop that comes after this look bumps
        // the sequence after it was read, so the wait below cannot sleep through it.
        uint32_t seq = d.inputSeq.load();
        if (self.stop.load()) break;
        bool routed;
        {
            std::lock_guard guard(self.routing);
            routed = routeNext(self, d);
        }
        if (!routed && waitWord(d.inputSeq, seq, Deadline{}) == WaitResult::Killed) return;
    }
}

}  // namespace

void startInputRouter() {
    Router& r = router();
    std::lock_guard guard(r.lifecycle);
    if (r.thread.joinable()) return;
    r.stop.store(false);
    {
        std::lock_guard guard(r.routing);
        r.running = true;
        r.state = RouterState{};  // keys and clicks of an earlier time as host are over
    }
    r.thread = std::thread(routerMain);
}

void stopInputRouter() {
    Router& r = router();
    std::lock_guard guard(r.lifecycle);
    {
        State& s = state();
        std::lock_guard stateGuard(s.lock);
        if (s.host) return;  // hosting again already: keep it
    }
    if (!r.thread.joinable()) return;
    {
        std::lock_guard guard(r.routing);
        r.running = false;  // no writer routes any more either
    }
    r.stop.store(true);
    if (MachineSegment* m = machine()) bumpAndWake(m->display.desktop.inputSeq);
    if (r.thread.get_id() == std::this_thread::get_id())
        r.thread.detach();
    else
        r.thread.join();
}

}  // namespace platform::pm

namespace platform {

void routeWaitingDesktopInput() {
    MachineSegment* m = machine();
    if (!m) return;
    pm::Router& self = pm::router();
    std::lock_guard guard(self.routing);
    if (!self.running) return;
    while (pm::routeNext(self, m->display.desktop)) {
    }
}

}  // namespace platform
