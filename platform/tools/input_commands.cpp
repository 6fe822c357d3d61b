// key, type, pointer, motion and button: input for the desktop, written into the machine's
// input ring and routed by PM in the process that hosts the desktop. Each command returns once
// PM has routed what it sent, so a script's next step sees the effect.
#include <platform/desktop.h>
#include <platform/machine.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <functional>

#include "commands.h"
#include "internal/desktop_screen.h"
#include "internal/key_translation.h"

namespace platformctl {
namespace {

constexpr uint32_t kRouteLimitMs = 5000;
constexpr int kLastScanCode = 110;
constexpr uint8_t kShift = 0x2A;

// The desktop's host must be alive, or the input would wait in the ring for nobody.
bool desktopHosted(const char* command) {
    const uint32_t host = platform::desktopHostPid();
    if (host && (kill(static_cast<pid_t>(host), 0) == 0 || errno == EPERM)) return true;
    complain(command,
             std::string("no process hosts the desktop of machine '") +
                 (platform::machineName() ? platform::machineName() : "?") + "'",
             1);
    return false;
}

// Sends one event; when the ring is full, lets PM catch up and tries once more.
bool send(const std::function<bool()>& inject) {
    if (inject()) return true;
    return platform::waitDesktopInputRouted(kRouteLimitMs) && inject();
}

int finish(const char* command, bool sent) {
    if (!sent || !platform::waitDesktopInputRouted(kRouteLimitMs))
        return complain(command, "the desktop did not take the input", 1);
    return 0;
}

enum class Action { Press, Down, Up, Invalid };
Action parseAction(const Arguments& args, size_t index, const char* press) {
    if (args.size() <= index || args[index] == press) return Action::Press;
    if (args[index] == "down") return Action::Down;
    if (args[index] == "up") return Action::Up;
    return Action::Invalid;
}

bool sendKey(uint8_t scan, Action action) {
    bool ok = true;
    if (action != Action::Up) ok = send([=] { return platform::injectKey(scan, true); });
    if (ok && action != Action::Down) ok = send([=] { return platform::injectKey(scan, false); });
    return ok;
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

int keyCommand(const Arguments& args) {
    auto scan = parseNumber(args[0], 1, kLastScanCode);
    if (!scan) return complain("key", "'" + args[0] + "' is not a PM scan code (1 to 110)", 2);
    const Action action = parseAction(args, 1, "press");
    if (action == Action::Invalid)
        return complain("key", "'" + args[1] + "' is not press, down or up", 2);
    if (!desktopHosted("key")) return 1;
    return finish("key", sendKey(static_cast<uint8_t>(*scan), action));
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
    if (!desktopHosted("type")) return 1;
    bool ok = true;
    for (const Stroke& s : strokes) {
        if (ok && s.shifted) ok = sendKey(kShift, Action::Down);
        if (ok) ok = sendKey(s.scan, Action::Press);
        if (ok && s.shifted) ok = sendKey(kShift, Action::Up);
    }
    return finish("type", ok);
}

int pointerCommand(const Arguments& args) {
    if (args.empty()) {
        if (!desktopHosted("pointer")) return 1;
        const platform::DesktopPointer p = platform::desktopPointer();
        std::printf("%d %d%s%s\n", p.x, p.y, p.hidden ? " hidden" : "",
                    p.captured ? " captured" : "");
        return 0;
    }
    if (args.size() != 2) return complain("pointer", "give both X and Y, or neither", 2);
    const platform::ScreenSurface* screen = platform::desktopScreen();
    const int64_t cx = screen ? screen->width : 0, cy = screen ? screen->height : 0;
    auto x = parseNumber(args[0], 0, cx - 1), y = parseNumber(args[1], 0, cy - 1);
    if (!x || !y)
        return complain("pointer",
                        "'" + args[0] + " " + args[1] + "' is not a point of the " +
                            std::to_string(cx) + "x" + std::to_string(cy) + " screen",
                        2);
    if (!desktopHosted("pointer")) return 1;
    return finish("pointer", send([&] {
                      return platform::injectPointerTo(static_cast<int32_t>(*x),
                                                       static_cast<int32_t>(*y));
                  }));
}

int motionCommand(const Arguments& args) {
    auto dx = parseNumber(args[0], -65535, 65535), dy = parseNumber(args[1], -65535, 65535);
    if (!dx || !dy)
        return complain("motion", "'" + args[0] + " " + args[1] + "' is not a motion", 2);
    if (!desktopHosted("motion")) return 1;
    return finish("motion", send([&] {
                      return platform::injectPointerBy(static_cast<int32_t>(*dx),
                                                       static_cast<int32_t>(*dy));
                  }));
}

int buttonCommand(const Arguments& args) {
    auto button = parseNumber(args[0], 1, 3);
    if (!button) return complain("button", "'" + args[0] + "' is not a button (1 to 3)", 2);
    const Action action = parseAction(args, 1, "click");
    if (action == Action::Invalid)
        return complain("button", "'" + args[1] + "' is not click, down or up", 2);
    if (!desktopHosted("button")) return 1;
    const int b = static_cast<int>(*button);
    bool ok = true;
    if (action != Action::Up) ok = send([=] { return platform::injectButton(b, true); });
    if (ok && action != Action::Down) ok = send([=] { return platform::injectButton(b, false); });
    return finish("button", ok);
}

}  // namespace platformctl
