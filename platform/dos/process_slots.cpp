// The process table of a machine: who a slot belongs to, whether that process still runs, and
// the clean-up when it has gone.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "internal/wait.h"
#include "machine_attachment.h"

namespace platform {

std::string hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

namespace {

// The fields of /proc/PID/stat after the process's name: [0] is the state (field 3), [19] the
// start time (field 22). The name in parentheses may hold anything, so the fields are taken from
// after the last ')'. Empty when the process is gone.
std::vector<std::string> statFieldsAfterName(uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return {};
    auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return {};
    std::istringstream rest(line.substr(close + 2));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;) fields.push_back(field);
    return fields;
}

}  // namespace

uint64_t processStartTime(uint32_t pid) {
    const std::vector<std::string> fields = statFieldsAfterName(pid);
    if (fields.size() < 20) return 0;
    if (fields[0] == "Z" || fields[0] == "X") return 0;
    return std::strtoull(fields[19].c_str(), nullptr, 10);
}

char processState(uint32_t pid) {
    const std::vector<std::string> fields = statFieldsAfterName(pid);
    return fields.empty() ? 0 : fields[0][0];
}

uint32_t processOfThread(uint32_t tid) {
    std::ifstream in("/proc/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Tgid:", 0) == 0)
            return static_cast<uint32_t>(std::strtoul(line.c_str() + 5, nullptr, 10));
    return 0;
}

bool processRunning(uint32_t pid) {
    return pid != 0 && processStartTime(pid) != 0;
}

bool slotAlive(const ProcessSlot& p) {
    return p.pid != 0 && processStartTime(p.pid) == p.startTime;
}

void dropSlot(MachineSegment& m, int slot, bool died) {
    uint32_t pid = m.processes[slot].pid;
    releaseProcessObjects(m, slot, died);
    endSessionsOf(m, pid);
    m.processes[slot] = ProcessSlot{};
    bumpAndWake(m.membersSeq);
}

}  // namespace platform
