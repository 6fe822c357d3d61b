// platformctl: does on a machine what a person at it would. Attaches to the machine named by
// --machine NAME (or PLATFORM_MACHINE) and runs one command.
#include <platform/dos.h>
#include <platform/machine.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../dos/machine.h"

namespace {

struct Command {
    const char* name;
    const char* arguments;
    const char* help;
    bool needsMachine;
    std::function<int(const std::vector<std::string>&)> run;
};

bool machineExists(const std::string& name) {
    for (const auto& m : platform::listMachines())
        if (m.name == name) return true;
    return false;
}

int listMachines(const std::vector<std::string>&) {
    for (const auto& m : platform::listMachines()) {
        std::printf("%s", m.name.c_str());
        for (ULONG pid : m.pids) std::printf(" %u", pid);
        std::printf("\n");
    }
    return 0;
}

int listSessions(const std::vector<std::string>&) {
    platform::MachineSegment* m = platform::machine();
    if (!m) return 1;
    const ULONG front = platform::foregroundSession();
    platform::MachineLock lock;
    for (int id = 0; id < platform::kMaxSessions; ++id) {
        const platform::Session& s = m->sessions[id];
        if (s.state == platform::kSessionFree) continue;
        std::printf("%d%s %s pid=%u %s\n", id, static_cast<ULONG>(id) == front ? "*" : "",
                    s.state == platform::kSessionRunning ? "running" : "ended", s.pid,
                    id == 0 ? "desktop" : s.program);
    }
    return 0;
}

int selectSession(const std::vector<std::string>& args) {
    char* end = nullptr;
    unsigned long id = std::strtoul(args[0].c_str(), &end, 10);
    if (!end || *end) {
        std::fprintf(stderr, "platformctl: select: '%s' is not a session id\n", args[0].c_str());
        return 2;
    }
    APIRET rc = DosSelectSession(static_cast<ULONG>(id));
    if (rc) std::fprintf(stderr, "platformctl: select %lu: error %u\n", id, rc);
    return rc ? 1 : 0;
}

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"machines", "", "list the machines of this host and their processes", false, listMachines},
        {"sessions", "", "list the sessions of the machine; * marks the one in front", true,
         listSessions},
        {"select", "ID", "bring session ID to the front (0 is the desktop)", true, selectSession},
    };
    return table;
}

int usage(FILE* out) {
    std::fprintf(out,
                 "usage: platformctl [--machine NAME] COMMAND [ARGUMENTS]\n\n"
                 "Acts on the machine NAME (default: $PLATFORM_MACHINE) as a person at it would.\n"
                 "Commands:\n");
    for (const auto& c : commands())
        std::fprintf(out, "  %-10s %-12s %s\n", c.name, c.arguments, c.help);
    return out == stdout ? 0 : 2;
}

size_t argumentCount(const Command& c) {
    size_t n = 0;
    for (const char* p = c.arguments; *p; ++p)
        if (p == c.arguments || p[-1] == ' ') ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string machine = std::getenv("PLATFORM_MACHINE") ? std::getenv("PLATFORM_MACHINE") : "";
    if (args.size() >= 2 && args[0] == "--machine") {
        machine = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return usage(stderr);
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") return usage(stdout);
    for (const auto& c : commands()) {
        if (args[0] != c.name) continue;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        if (rest.size() != argumentCount(c)) {
            std::fprintf(stderr, "platformctl: %s takes %zu argument(s): %s\n", c.name,
                         argumentCount(c), c.arguments);
            return 2;
        }
        if (c.needsMachine) {
            // Joining a machine that does not exist would quietly create an empty one.
            if (machine.empty() || !machineExists(machine)) {
                std::fprintf(stderr,
                             "platformctl: no machine named '%s' (see 'platformctl machines')\n",
                             machine.c_str());
                return 1;
            }
            setenv("PLATFORM_MACHINE", machine.c_str(), 1);
        }
        return c.run(rest);
    }
    std::fprintf(stderr, "platformctl: unknown command '%s'\n", args[0].c_str());
    return usage(stderr);
}
