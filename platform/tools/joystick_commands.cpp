// joystick: plugs in, moves, presses and unplugs virtual joysticks of the machine, as a person
// with a joystick in hand would, and lists every joystick (host ones too).
#include <platform/joysticks.h>

#include <cstdio>

#include "commands.h"

namespace platformctl {
namespace {

constexpr const char* kCommand = "joystick";

int list() {
    const int count = platform::joystickCount();
    for (int i = 0; i < count; ++i) {
        platform::JoystickReading r{};
        if (!platform::readJoystick(i, &r)) break;  // unplugged meanwhile
        // The buttons print as a hexadecimal mask padded to four digits, room for the sixteen
        // buttons that press and release accept.
        std::printf("%d %s x=%d y=%d buttons=0x%04x\n", i,
                    r.source == platform::JoystickSource::Host ? "host" : "virtual", r.x, r.y,
                    r.buttons);
    }
    return 0;
}

// The joystick index of args[1], or nothing (after saying why).
std::optional<int> joystickIndex(const Arguments& args) {
    if (args.size() < 2) {
        complain(kCommand, args[0] + " needs the joystick's number (see 'joystick list')", 2);
        return std::nullopt;
    }
    // This checks only the range. A number within it may still have no joystick, which the callers
    // learn from the platform call and report through noSuchJoystick() with status 1.
    const auto index = parseNumber(args[1], 0, platform::kMaxJoysticks - 1);
    if (!index) {
        complain(kCommand, "'" + args[1] + "' is not a joystick number", 2);
        return std::nullopt;
    }
    return static_cast<int>(*index);
}

int noSuchJoystick(int index) {
    return complain(kCommand, "the machine has no joystick " + std::to_string(index), 1);
}

// Returns 0 when the count fits, otherwise prints the usage and returns 2, so a nonzero result
// tells the caller to stop. The count includes the verb: "move N X Y" is 4.
int sized(const Arguments& args, size_t count, const char* usage) {
    if (args.size() == count) return 0;
    return complain(kCommand, std::string("usage: joystick ") + usage, 2);
}

}  // namespace

int joystickCommand(const Arguments& args) {
    const std::string& verb = args[0];
    if (verb == "list") return sized(args, 1, "list") ? 2 : list();
    if (verb == "add") {
        if (sized(args, 1, "add")) return 2;
        const int index = platform::plugJoystick(platform::JoystickSource::Virtual, 0);
        if (index < 0) return complain(kCommand, "every joystick place is taken", 1);
        // The new joystick's number goes to stdout alone, so a script can capture it for later
        // move, press or remove commands.
        std::printf("%d\n", index);
        return 0;
    }
    if (verb == "move") {
        // Must come before the parsing, which reads args[2] and args[3] without checking the size.
        if (sized(args, 4, "move N X Y")) return 2;
        const auto index = joystickIndex(args);
        // The int16_t limits make the casts below lossless: 32767 passes, 32768 is refused.
        const auto x = parseNumber(args[2], INT16_MIN, INT16_MAX);
        const auto y = parseNumber(args[3], INT16_MIN, INT16_MAX);
        // joystickIndex() has already printed its complaint, so only the status is returned; with
        // a bad number and bad positions, just the first is reported.
        if (!index) return 2;
        if (!x || !y) return complain(kCommand, "positions are whole numbers -32768 to 32767", 2);
        return platform::moveJoystick(*index, static_cast<int16_t>(*x), static_cast<int16_t>(*y))
                   ? 0
                   : noSuchJoystick(*index);
    }
    // Both verbs share the same checks and differ only in the last argument of the call: true for
    // press, false for release.
    if (verb == "press" || verb == "release") {
        if (sized(args, 3, "press|release N BUTTON")) return 2;
        const auto index = joystickIndex(args);
        const auto button = parseNumber(args[2], 1, 16);
        if (!index) return 2;
        if (!button) return complain(kCommand, "buttons are numbered 1 to 16", 2);
        return platform::pressJoystickButton(*index, static_cast<int>(*button), verb == "press")
                   ? 0
                   : noSuchJoystick(*index);
    }
    if (verb == "remove") {
        if (sized(args, 2, "remove N")) return 2;
        const auto index = joystickIndex(args);
        if (!index) return 2;
        return platform::unplugJoystick(*index) ? 0 : noSuchJoystick(*index);
    }
    return complain(kCommand, "'" + verb + "' is not list, add, move, press, release or remove", 2);
}

}  // namespace platformctl
