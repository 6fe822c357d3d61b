// The X side of the latency benchmark: Xlib with the XTest and XDamage extensions.
#include "host_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <time.h>

#include <algorithm>

#include "latency_protocol.h"

namespace latency {
namespace {

// A window that went away or a read outside it answers with an error; the benchmark notices
// the missing pixel instead of ending.
int ignoreError(Display*, XErrorEvent*) {
    // Xlib ignores the value; what counts is returning at all, since its default handler ends the
    // process.
    return 0;
}

// Gives 0 when the property is absent or has another type or format, which matches no program
// being looked for.
pid_t windowPid(Display* d, Window w, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    // Xlib returns format 32 data as an array of long, 8 bytes each on 64-bit Linux, hence the
    // read through unsigned long below.
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

// The largest viewable window of the process among the top levels and their children.
Window findWindow(Display* d, Window parent, pid_t pid, Atom pidAtom, int depth, long* bestArea) {
    // bestArea is shared by the whole recursion, so a window is returned only if it beats all
    // those seen before it, in any branch. After a 200x100 window (20000), a 640x480 child
    // (307200) replaces it; one of equal area does not. A depth of 2 searches three levels below
    // the parent, which reaches windows that a window manager has put inside its frame.
    Window root = 0, up = 0, *children = nullptr, best = 0;
    unsigned int count = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &count)) return 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            a.c_class == InputOutput && windowPid(d, children[i], pidAtom) == pid &&
            long{a.width} * a.height > *bestArea) {
            *bestArea = long{a.width} * a.height;
            best = children[i];
        }
        if (depth > 0)
            if (Window inner = findWindow(d, children[i], pid, pidAtom, depth - 1, bestArea))
                best = inner;
    }
    if (children) XFree(children);
    return best;
}

}  // namespace

uint64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

// Keeps Xlib's types and macros out of the header. A window or damage of 0 means there is none
// yet.
struct HostProbe::X {
    Display* display = nullptr;
    int damageEvent = 0;
    KeyCode keyCode = 0;
    Window window = 0;
    Damage damage = 0;
    Atom pidAtom = None;
};

// Each early return destroys the half-built probe, whose destructor closes the display if it was
// opened. error must not be null.
std::unique_ptr<HostProbe> HostProbe::open(std::string* error) {
    std::unique_ptr<HostProbe> p(new HostProbe);
    p->x_ = std::make_unique<X>();
    X& x = *p->x_;
    x.display = XOpenDisplay(nullptr);
    if (!x.display) {
        *error = "no X display (DISPLAY is not set or the server is not reachable)";
        return nullptr;
    }
    // The handler is process-wide: from here on it serves every Xlib connection in the process.
    XSetErrorHandler(ignoreError);
    int event = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x.display, &event, &errorBase, &major, &minor)) {
        *error = "the X server lacks the XTEST extension";
        return nullptr;
    }
    if (!XDamageQueryExtension(x.display, &x.damageEvent, &errorBase)) {
        *error = "the X server lacks the DAMAGE extension";
        return nullptr;
    }
    x.keyCode = XKeysymToKeycode(x.display, XK_a);
    x.pidAtom = XInternAtom(x.display, "_NET_WM_PID", False);
    // A key held while an answer is slow must not repeat into a second press.
    XAutoRepeatOff(x.display);
    XSync(x.display, False);
    return p;
}

// Auto-repeat is a setting of the server that outlasts this connection, so it must be switched
// back on before closing.
HostProbe::~HostProbe() {
    if (!x_ || !x_->display) return;
    if (x_->damage) XDamageDestroy(x_->display, x_->damage);
    XAutoRepeatOn(x_->display);
    XCloseDisplay(x_->display);
}

// May be called again for another program: the old damage object and window are dropped first.
// timeoutMs must be positive, because the deadline is tested before the first search.
bool HostProbe::follow(pid_t pid, int x, int y, int w, int h, int timeoutMs) {
    X& xs = *x_;
    if (xs.damage) XDamageDestroy(xs.display, xs.damage);
    xs.damage = 0;
    xs.window = 0;
    const uint64_t deadline = nowNs() + static_cast<uint64_t>(timeoutMs) * 1000000ull;
    while (!xs.window && nowNs() < deadline) {
        long area = 0;
        xs.window =
            findWindow(xs.display, DefaultRootWindow(xs.display), pid, xs.pidAtom, 2, &area);
        if (!xs.window) {
            timespec nap{0, 20 * 1000 * 1000};
            nanosleep(&nap, nullptr);
        }
    }
    if (!xs.window) return false;
    pictureX_ = x;
    pictureY_ = y;
    pictureW_ = w;
    pictureH_ = h;
    // Brings the ConfigureNotify events from which takeDamage learns that the window changed size.
    XSelectInput(xs.display, xs.window, StructureNotifyMask);
    xs.damage = XDamageCreate(xs.display, xs.window, XDamageReportNonEmpty);
    XSetInputFocus(xs.display, xs.window, RevertToPointerRoot, CurrentTime);
    if (!placeProbe()) return false;
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest moves the pointer in screen coordinates: with the window's origin at (200, 150), the
    // point (4, 4) becomes (204, 154).
    XTranslateCoordinates(xs.display, xs.window, DefaultRootWindow(xs.display), 4, 4, &rootX,
                          &rootY, &child);
    XTestFakeMotionEvent(xs.display, DefaultScreen(xs.display), rootX, rootY, 0);
    XSync(xs.display, False);
    return true;
}

// Recomputes the probe point from the window's present size. If a 640x480 picture is shown 960
// wide starting at x = 160, picture column 320 lands at 160 + 320 * 960 / 640 = 640. The picture's
// sides must not be 0, as they are divisors. On failure the previous probe point stays.
bool HostProbe::placeProbe() {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x_->display, x_->window, &a)) return false;
    windowW_ = a.width;
    windowH_ = a.height;
    const Placement p = fitPicture(pictureW_, pictureH_, windowW_, windowH_);
    if (p.w <= 0 || p.h <= 0) return false;
    probeX_ = p.x + static_cast<int>(int64_t{pictureX_} * p.w / pictureW_);
    probeY_ = p.y + static_cast<int>(int64_t{pictureY_} * p.h / pictureH_);
    return true;
}

std::optional<uint32_t> HostProbe::pixel() {
    XImage* image = XGetImage(x_->display, x_->window, probeX_, probeY_, 1, 1, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    // The mask drops whatever lies above the 24 colour bits: 0xFF336699 becomes 0x336699.
    const auto value = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return value;
}

// Empties the queue, so several notifications waiting together count as one drawing.
bool HostProbe::takeDamage() {
    X& x = *x_;
    bool damaged = false;
    while (XPending(x.display)) {
        XEvent e;
        XNextEvent(x.display, &e);
        if (e.type == x.damageEvent + XDamageNotify) {
            damaged = true;
        } else if (e.type == ConfigureNotify && e.xconfigure.window == x.window) {
            placeProbe();
            damaged = true;  // a new size is a new picture
        }
    }
    // Report-non-empty sends the next notification only once the damage is taken away.
    if (damaged) XDamageSubtract(x.display, x.damage, None, None);
    return damaged;
}

// The queue check below also flushes the output buffer. Without that, the XDamageSubtract from
// takeDamage could still be waiting there, and the server would send no further notification.
bool HostProbe::sleep(int timeoutMs) {
    // A reply (the pixel) may have brought events along into Xlib's queue: the connection then
    // has nothing more to read, but they wait.
    if (XEventsQueued(x_->display, QueuedAfterFlush) > 0) return true;
    pollfd p{ConnectionNumber(x_->display), POLLIN, 0};
    // A negative time-out would make poll wait for ever, hence the clamp to 0.
    return poll(&p, 1, std::max(timeoutMs, 0)) > 0;
}

std::optional<uint64_t> HostProbe::waitFor(const std::function<bool(uint32_t)>& shows,
                                           int timeoutMs) {
    // Should damage not be reported, the pixel is still looked at every few milliseconds.
    constexpr int kLookEveryMs = 5;
    const uint64_t deadline = nowNs() + static_cast<uint64_t>(timeoutMs) * 1000000ull;
    // The first pass reads the pixel without any damage, so a condition that already holds is
    // noticed at once.
    bool look = true;
    for (;;) {
        const bool damaged = takeDamage();
        // Taken before the pixel is read, so the round trip to the server is not counted in the
        // result.
        const uint64_t at = nowNs();
        if (damaged || look) {
            const std::optional<uint32_t> rgb = pixel();
            if (rgb && shows(*rgb)) return at;
        }
        if (at >= deadline) return std::nullopt;
        // Rounded up: with 0.4 ms left the sleep is 1 ms, where 0 would spin until the deadline.
        const int left = static_cast<int>((deadline - at) / 1000000ull) + 1;
        // Only a time-out forces a look; after a wake-up, takeDamage decides whether anything was
        // drawn.
        look = !sleep(std::min(left, kLookEveryMs));
    }
}

// Unlike waitFor, this reads the pixel only after damage. Drawings that arrive between two passes
// give one call, and an unreadable pixel gives none.
void HostProbe::watch(int durationMs, const std::function<void(uint64_t, uint32_t)>& seen) {
    const uint64_t end = nowNs() + static_cast<uint64_t>(durationMs) * 1000000ull;
    for (;;) {
        if (takeDamage()) {
            const uint64_t at = nowNs();
            if (const std::optional<uint32_t> rgb = pixel()) seen(at, *rgb);
        }
        const uint64_t now = nowNs();
        if (now >= end) return;
        sleep(static_cast<int>((end - now) / 1000000ull) + 1);
    }
}

void HostProbe::key(bool down) {
    XTestFakeKeyEvent(x_->display, x_->keyCode, down ? True : False, 0);
    // Without the flush the key event could sit in Xlib's buffer until a later call, and that
    // delay would be measured as latency.
    XFlush(x_->display);
}

}  // namespace latency
