// platformctl: does on a machine what a person at it would. Attaches to the machine named by
// --machine NAME (or PLATFORM_MACHINE) and runs one command: lists machines, sessions and
// windows, selects a session, sends keys, text, pointer moves and clicks to the desktop, saves
// the screen or the clipboard's bitmap as PNG and counts alarms.
#include <platform/dos.h>
#include <platform/fullscreen.h>
#include <platform/machine.h>
#include <unistd.h>
#include <zentravo/program_options.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands.h"

namespace {

// One row of the command table. main finds the row by name, checks the number of words given
// against the range argumentRange reads from `arguments`, and exits with whatever run returns. The
// `arguments` text is therefore a rule as well as help: rewording it changes which command lines
// are accepted.
struct Command {
    const char* name;
    const char* arguments;  // words in [brackets] are optional; "..." takes any number more
    const char* help;
    // When true, main refuses to call run unless the machine is already listed, and exports its
    // name first.
    bool needsMachine;
    // Receives the words after the command's name. Their number has been checked, so a required
    // word can be indexed without another test; an optional one cannot.
    std::function<int(const std::vector<std::string>&)> run;
};

// Takes a new listing on each call and compares whole names, so the answer holds only for the
// moment it was asked.
bool machineExists(const std::string& name) {
    for (const auto& m : platform::listMachines())
        if (m.name == name) return true;
    return false;
}

int listMachines(const std::vector<std::string>&) {
    for (const auto& m : platform::listMachines()) {
        // The name comes first and each process id follows after a space; a machine with no
        // processes is a line with its name alone.
        std::printf("%s", m.name.c_str());
        for (ULONG pid : m.pids) std::printf(" %u", pid);
        std::printf("\n");
    }
    return 0;
}

// Each session: its id (* for the one in front), state, process and program; a full-screen
// session that holds MGL also shows its mode ("full-screen=640x480x32", or "=none" before one is
// set).
int listSessions(const std::vector<std::string>&) {
    if (!platform::machineName()) return 1;
    // Read once before the loop, so all lines are compared with the same id even if another
    // session comes to the front meanwhile.
    const ULONG front = platform::foregroundSession();
    for (const platform::SessionInfo& s : platform::listSessions()) {
        std::string mode;
        platform::FullScreenSurface surface;
        if (platform::fullScreenSurface(s.id, &surface))
            mode = "full-screen=" + std::to_string(surface.width) + "x" +
                   std::to_string(surface.height) + "x" + std::to_string(surface.bitsPerPixel) +
                   " ";
        else if (platform::fullScreenSessionActive(s.id))
            mode = "full-screen=none ";
        // `mode` carries its own trailing space, so a session without one prints no double space:
        // "0* running pid=123 desktop". Session 0 is named "desktop" in place of its program.
        std::printf("%u%s %s pid=%u %s%s\n", s.id, s.id == front ? "*" : "",
                    s.running ? "running" : "ended", s.pid, mode.c_str(),
                    s.id == 0 ? "desktop" : s.program.c_str());
    }
    return 0;
}

int selectSession(const std::vector<std::string>& args) {
    // The upper bound keeps the cast to ULONG from dropping bits: 4294967296 is refused here,
    // where a plain cast would make it 0 and select the desktop.
    const auto parsed = platformctl::parseNumber(args[0], 0, UINT32_MAX);
    const unsigned long id = parsed ? static_cast<unsigned long>(*parsed) : 0;
    if (!parsed) {
        std::fprintf(stderr, "platformctl: select: '%s' is not a session id\n", args[0].c_str());
        return 2;
    }
    // A word that is no number ends with status 2 above; a well-formed id the system refuses ends
    // with status 1 and the system's error number.
    APIRET rc = DosSelectSession(static_cast<ULONG>(id));
    if (rc) std::fprintf(stderr, "platformctl: select %lu: error %u\n", id, rc);
    return rc ? 1 : 0;
}

// The table is built on the first call and then shared by usage and main. Its order is the order
// of the help text.
const std::vector<Command>& commands() {
    using namespace platformctl;
    static const std::vector<Command> table = {
        {"machines", "", "list the machines of this host and their processes", false, listMachines},
        {"sessions", "",
         "list the sessions of the machine; * marks the one in front, full-screen=WxHxD the "
         "mode a full-screen session shows",
         true, listSessions},
        {"select", "ID", "bring session ID to the front (0 is the desktop)", true, selectSession},
        {"key", "CODE [ACTION]",
         "press a key by PM scan code 1-110 (30 is A, 28 Enter), or keys held together joined "
         "by + (42+30 is Shift+A, 56+62 Alt+F4): pressed in order, let go in reverse; ACTION "
         "press (default), down or up; a down while down repeats. Keys, text, pointer and "
         "buttons go to the session in front: the desktop, or a full-screen session as MGL "
         "events",
         true, keyCommand},
        {"type", "TEXT ...",
         "type the text on a US keyboard (arguments joined by spaces), Shift where needed", true,
         typeCommand},
        {"pointer", "[X Y]",
         "move the pointer to X Y (origin at the lower left of the front screen: the desktop, "
         "or a full-screen session's mode); without X Y print where it is, and whether it is "
         "hidden or captured",
         true, pointerCommand},
        {"motion", "DX DY", "move the pointer by DX DY (DY > 0 is up), as a mouse does", true,
         motionCommand},
        {"button", "N [ACTION]",
         "press button N (1 left, 2 right, 3 middle); ACTION click "
         "(default), down or up",
         true, buttonCommand},
        {"windows", "", "list the top-level windows front to back: handle, x y cx cy, flags, title",
         true, windowsCommand},
        {"screenshot", "FILE.png",
         "save the screen of the session in front (the desktop or a full-screen mode) as a PNG "
         "file",
         true, screenshotCommand},
        {"clipboard", "FILE.png",
         "save the bitmap on the machine's clipboard (a game's capture) as a PNG file; status 1 "
         "when the clipboard holds none",
         true, clipboardCommand},
        {"alarms", "", "print how many warning, note and error alarms have sounded", true,
         alarmsCommand},
        {"frames", "N",
         "wait until the screen has changed N more times (frames shown on the desktop or a "
         "full-screen mode); status 1 if 10 s pass first",
         true, framesCommand},
        {"joystick", "VERB [N] [ARG] [ARG]",
         "virtual joysticks: 'list' (every joystick: number, host or virtual, x, y, buttons), "
         "'add' (plug one in, prints its number), 'move N X Y' (positions -32768 to 32767), "
         "'press N B' / 'release N B' (buttons 1-16), 'remove N' (later ones move down)",
         true, joystickCommand},
    };
    return table;
}

// The --help text: on standard output when asked for, on standard error (status 2) when no
// command was given.
int usage(FILE* out) {
    std::fprintf(out,
                 "usage: platformctl [--machine NAME] COMMAND [ARGUMENTS]\n"
                 "       platformctl --help | --version\n\n"
                 "Acts on the machine NAME (default: $PLATFORM_MACHINE) as a person at it would.\n"
                 "Commands:\n");
    // Names are padded to 10 columns and arguments to 14. Longer text is not cut but pushes its
    // help to the right, as joystick's 20 characters do.
    for (const auto& c : commands())
        std::fprintf(out, "  %-10s %-14s %s\n", c.name, c.arguments, c.help);
    std::fprintf(out,
                 "\nExit status: 0 done, 1 the machine refused or failed, 2 a bad command or "
                 "argument.\n");
    return out == stdout ? 0 : zentravo::kBadArgumentStatus;
}

// Both bounds are inclusive; `most` is SIZE_MAX when any number of words may follow.
struct ArgumentRange {
    size_t least;
    size_t most;
};
// Counts the words of the `arguments` text, where a word starts at the beginning or after a space.
// "CODE [ACTION]" gives 1 to 2, "TEXT ..." gives 1 to SIZE_MAX and "" gives 0 to 0.
ArgumentRange argumentRange(const Command& c) {
    ArgumentRange r{0, 0};
    bool optional = false;
    for (const char* p = c.arguments; *p; ++p) {
        // Tested before the word-start check, so a bracket makes its own word optional. The flag
        // is not cleared at ']', so required words must come before optional ones. "[X Y]" gives 0
        // to 2, which means a single X passes here and the command itself has to refuse it.
        if (*p == '[') optional = true;
        if (p != c.arguments && p[-1] != ' ') continue;
        if (*p == '.') {
            // "..." has to be the last word: another one after it would increment SIZE_MAX and
            // wrap the limit to 0.
            r.most = SIZE_MAX;
            continue;
        }
        ++r.most;
        if (!optional) ++r.least;
    }
    return r;
}

}  // namespace

namespace platformctl {

// Accepts text only if the number uses all of it and lies in low..high, both inclusive. "30" gives
// 30, "0x1c" gives 28 and "010" gives 10, while "12a" and "0x" give nothing.
std::optional<int64_t> parseNumber(const std::string& text, int64_t low, int64_t high) {
    // strtoll skips leading white space, so text that starts with it has to be refused before the
    // call.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    // strtoll reports overflow through errno and returns a clamped value, and it does not clear
    // errno on success; an old error left here would refuse a good number.
    errno = 0;
    char* end = nullptr;
    // Decimal, or hexadecimal after 0x; a leading 0 does not mean octal.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const long long value = std::strtoll(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    if (errno || !end || *end || value < low || value > high) return std::nullopt;
    return value;
}

// Hands the status back so that a command can report and finish in one return statement.
int complain(const char* command, const std::string& message, int status) {
    std::fprintf(stderr, "platformctl: %s: %s\n", command, message.c_str());
    return status;
}

}  // namespace platformctl

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string machine = std::getenv("PLATFORM_MACHINE") ? std::getenv("PLATFORM_MACHINE") : "";
    // Recognised only as the first word; after the command's name it would be passed on as one of
    // the command's arguments. It replaces the value from the environment.
    if (!args.empty() && args[0] == "--machine") {
        if (args.size() < 2)
            return zentravo::badArgument("platformctl", "missing NAME after", "--machine");
        machine = args[1];
        // Both words go, so that args[0] is the command from here on.
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return usage(stderr);
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") return usage(stdout);
    if (args[0] == "--version") {
        zentravo::printVersion("platformctl");
        return 0;
    }
    for (const auto& c : commands()) {
        if (args[0] != c.name) continue;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        const ArgumentRange range = argumentRange(c);
        // The count is checked before the machine, so a malformed command line gets status 2 even
        // when the machine does not exist.
        if (rest.size() < range.least || rest.size() > range.most) {
            if (range.least == range.most)
                std::fprintf(stderr, "platformctl: %s takes %zu argument(s): %s\n", c.name,
                             range.least, c.arguments);
            else
                std::fprintf(stderr, "platformctl: %s takes arguments %s\n", c.name, c.arguments);
            return zentravo::kBadArgumentStatus;
        }
        if (c.needsMachine) {
            // Joining a machine that does not exist would quietly create an empty one.
            if (machine.empty() || !machineExists(machine)) {
                std::fprintf(stderr,
                             "platformctl: no machine named '%s' (see 'platformctl machines')\n",
                             machine.c_str());
                return 1;
            }
            // run receives only the command's words, so the chosen name reaches the command
            // through the environment and must be set before the call. The last argument, 1,
            // overwrites an inherited value; without it --machine would lose to the environment.
            setenv("PLATFORM_MACHINE", machine.c_str(), 1);
        }
        return c.run(rest);
    }
    return zentravo::badArgument(
        "platformctl", args[0][0] == '-' ? "unknown option" : "unknown command", args[0].c_str());
}
