// key, type, pointer, motion and button: a person's input for the session in front. The desktop
// takes it through the machine's input ring, routed by PM in the process that hosts it; a
// full-screen session takes it as MGL events. Each command returns once the input has been
// delivered (PM routed it, or it waits in the session's MGL queue), so a script's next step
// sees the effect.
#include <platform/desktop.h>
#include <platform/front_input.h>
#include <platform/fullscreen.h>
#include <platform/machine.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "commands.h"
#include "internal/desktop_screen.h"
#include "internal/key_translation.h"

namespace platformctl {
namespace {

constexpr uint32_t kRouteLimitMs = 5000;
constexpr int kLastScanCode = 110;
constexpr uint8_t kShift = 0x2A;

// The front session must be able to take input: the desktop's host must be running (or the
// input would wait in the ring for nobody); a full-screen session must hold MGL (frontInput()
// only picks that kind when it does).
bool frontReady(const platform::FrontInput& front, const char* command) {
    if (front.fullScreen || platform::desktopHosted()) return true;
    complain(command,
             std::string("no process hosts the desktop of machine '") +
                 (platform::machineName() ? platform::machineName() : "?") + "'",
             1);
    return false;
}

// One command's input on its way to the session in front. Each event is waited for in turn, so
// that when the desktop's host ends part-way (the input ended the program that hosted the
// desktop, as Esc ends the sample), what it took before it ended counts as delivered and the
// rest, which nobody is left to take, is not sent.
struct Delivery {
    const platform::FrontInput& front;
    bool taken = false;      // an event of this command was delivered
    bool hostEnded = false;  // after that the desktop's host ended
};

// Sends one event and waits until it is delivered; when the queue is full, lets the session
// catch up and tries once more.
bool send(Delivery& d, const std::function<bool()>& inject) {
    if (d.hostEnded) return true;
    if (!inject() && !(d.front.delivered(kRouteLimitMs) && inject())) return false;
    if (d.front.delivered(kRouteLimitMs)) {
        d.taken = true;
        return true;
    }
    d.hostEnded = d.taken && !d.front.fullScreen && !platform::desktopHosted();
    return d.hostEnded;
}

int finish(const Delivery& d, const char* command, bool sent) {
    if (!sent)
        return complain(command,
                        d.front.fullScreen ? "the full-screen session did not take the input"
                                           : "the desktop did not take the input",
                        1);
    return 0;
}

enum class Action { Press, Down, Up, Invalid };
Action parseAction(const Arguments& args, size_t index, const char* press) {
    if (args.size() <= index || args[index] == press) return Action::Press;
    if (args[index] == "down") return Action::Down;
    if (args[index] == "up") return Action::Up;
    return Action::Invalid;
}

// Keys held together, as a person plays a combination: pressed in order, let go in reverse.
bool sendKeys(Delivery& d, const std::vector<uint8_t>& scans, Action action) {
    const platform::FrontInput& f = d.front;
    bool ok = true;
    if (action != Action::Up)
        for (size_t i = 0; ok && i < scans.size(); ++i)
            ok = send(d, [&] { return f.key(f.session, scans[i], true); });
    if (action != Action::Down)
        for (size_t i = scans.size(); ok && i-- > 0;)
            ok = send(d, [&] { return f.key(f.session, scans[i], false); });
    return ok;
}

bool sendKey(Delivery& d, uint8_t scan, Action action) {
    return sendKeys(d, {scan}, action);
}

// The front screen's size: the desktop's, or the full-screen session's mode.
void frontSize(const platform::FrontInput& f, int64_t* cx, int64_t* cy) {
    platform::FullScreenSurface mode;
    const platform::ScreenSurface* desktop = platform::desktopScreen();
    if (f.fullScreen && platform::fullScreenSurface(f.session, &mode)) {
        *cx = mode.width;
        *cy = mode.height;
    } else {
        *cx = !f.fullScreen && desktop ? desktop->width : 0;
        *cy = !f.fullScreen && desktop ? desktop->height : 0;
    }
}

// The key (and whether Shift is needed) that types the character on PM's US layout.
bool keyForCharacter(char c, uint8_t* scan, bool* shifted) {
    for (int s = 1; s <= kLastScanCode; ++s) {
        const platform::pm::KeyMeaning k = platform::pm::keyMeaning(static_cast<uint8_t>(s));
        if (k.plain == c || k.shifted == c) {
            *scan = static_cast<uint8_t>(s);
            *shifted = k.plain != c;
            return true;
        }
    }
    return false;
}

}  // namespace

// CODE is one PM scan code, or several joined by '+' for keys held together ("56+62" is
// Alt+F4).
int keyCommand(const Arguments& args) {
    std::vector<uint8_t> scans;
    for (size_t start = 0;;) {
        const size_t plus = args[0].find('+', start);
        const std::string part = args[0].substr(start, plus - start);
        auto scan = parseNumber(part, 1, kLastScanCode);
        if (!scan) return complain("key", "'" + part + "' is not a PM scan code (1 to 110)", 2);
        scans.push_back(static_cast<uint8_t>(*scan));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    const Action action = parseAction(args, 1, "press");
    if (action == Action::Invalid)
        return complain("key", "'" + args[1] + "' is not press, down or up", 2);
    const platform::FrontInput front = platform::frontInput();
    if (!frontReady(front, "key")) return 1;
    Delivery delivery{front};
    return finish(delivery, "key", sendKeys(delivery, scans, action));
}

int typeCommand(const Arguments& args) {
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) text += (i ? " " : "") + args[i];
    struct Stroke {
        uint8_t scan;
        bool shifted;
    };
    std::vector<Stroke> strokes;
    for (char c : text) {
        Stroke s{};
        if (c == '\n') c = '\r';
        if (!keyForCharacter(c, &s.scan, &s.shifted))
            return complain("type", std::string("no key types '") + c + "'", 2);
        strokes.push_back(s);
    }
    const platform::FrontInput front = platform::frontInput();
    if (!frontReady(front, "type")) return 1;
    Delivery delivery{front};
    bool ok = true;
    for (const Stroke& s : strokes) {
        if (ok && s.shifted) ok = sendKey(delivery, kShift, Action::Down);
        if (ok) ok = sendKey(delivery, s.scan, Action::Press);
        if (ok && s.shifted) ok = sendKey(delivery, kShift, Action::Up);
    }
    return finish(delivery, "type", ok);
}

int pointerCommand(const Arguments& args) {
    const platform::FrontInput front = platform::frontInput();
    int64_t cx = 0, cy = 0;
    frontSize(front, &cx, &cy);
    if (args.empty()) {
        if (!frontReady(front, "pointer")) return 1;
        int32_t x = 0, y = 0;
        if (front.fullScreen) {
            if (!platform::fullScreenPointer(front.session, &x, &y)) return 1;
            std::printf("%d %d full-screen\n", x, static_cast<int32_t>(cy - 1 - y));
            return 0;
        }
        const platform::DesktopPointer p = platform::desktopPointer();
        std::printf("%d %d%s%s\n", p.x, p.y, p.hidden ? " hidden" : "",
                    p.captured ? " captured" : "");
        return 0;
    }
    if (args.size() != 2) return complain("pointer", "give both X and Y, or neither", 2);
    auto x = parseNumber(args[0], 0, cx - 1), y = parseNumber(args[1], 0, cy - 1);
    if (!x || !y)
        return complain("pointer",
                        "'" + args[0] + " " + args[1] + "' is not a point of the " +
                            std::to_string(cx) + "x" + std::to_string(cy) + " screen",
                        2);
    if (!frontReady(front, "pointer")) return 1;
    Delivery delivery{front};
    return finish(delivery, "pointer", send(delivery, [&] {
                      return front.pointerTo(front.session, static_cast<int32_t>(*x),
                                             static_cast<int32_t>(*y));
                  }));
}

int motionCommand(const Arguments& args) {
    auto dx = parseNumber(args[0], -65535, 65535), dy = parseNumber(args[1], -65535, 65535);
    if (!dx || !dy)
        return complain("motion", "'" + args[0] + " " + args[1] + "' is not a motion", 2);
    const platform::FrontInput front = platform::frontInput();
    if (!frontReady(front, "motion")) return 1;
    Delivery delivery{front};
    return finish(delivery, "motion", send(delivery, [&] {
                      return front.pointerBy(front.session, static_cast<int32_t>(*dx),
                                             static_cast<int32_t>(*dy));
                  }));
}

int buttonCommand(const Arguments& args) {
    auto button = parseNumber(args[0], 1, 3);
    if (!button) return complain("button", "'" + args[0] + "' is not a button (1 to 3)", 2);
    const Action action = parseAction(args, 1, "click");
    if (action == Action::Invalid)
        return complain("button", "'" + args[1] + "' is not click, down or up", 2);
    const platform::FrontInput front = platform::frontInput();
    if (!frontReady(front, "button")) return 1;
    const int b = static_cast<int>(*button);
    Delivery delivery{front};
    bool ok = true;
    if (action != Action::Up)
        ok = send(delivery, [&] { return front.button(front.session, b, true); });
    if (ok && action != Action::Down)
        ok = send(delivery, [&] { return front.button(front.session, b, false); });
    return finish(delivery, "button", ok);
}

}  // namespace platformctl
