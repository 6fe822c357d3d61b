// The public questions about this process's machine (<platform/machine.h>): its name, this
// process's session, the session in front, the count of its shared objects.
#include <platform/errors.h>
#include <platform/machine.h>

#include "internal/wait.h"
#include "machine_attachment.h"

namespace platform {

// Answers from the shared segment, which machine() attaches on the first call in the process.
// Without a machine the functions return null, 0, an empty or default result, or an error code.
// Tables are walked under the machine lock, while single values are read without it.
const char* machineName() {
    return machine() ? attachment().name.c_str() : nullptr;
}

// Session 0 is the desktop, so a 0 does not tell a caller whether there is a machine.
ULONG currentSession() {
    MachineSegment* m = machine();
    return m ? m->processes[attachment().slot].sessionId : 0;
}

ULONG foregroundSession() {
    MachineSegment* m = machine();
    return m ? m->foreground.load() : 0;
}

std::vector<SessionInfo> listSessions() {
    std::vector<SessionInfo> out;
    MachineSegment* m = machine();
    if (!m) return out;
    MachineLock lock;
    for (int id = 0; id < kMaxSessions; ++id) {
        const Session& s = m->sessions[id];
        if (s.state == kSessionFree) continue;
        out.push_back({static_cast<ULONG>(id), s.state == kSessionRunning, s.pid,
                       id == 0 ? std::string() : std::string(s.program)});
    }
    return out;
}

ObjectCounts machineObjectCounts() {
    ObjectCounts counts;
    MachineSegment* m = machine();
    if (!m) return counts;
    MachineLock lock;
    for (const ArenaBlock& b : m->blocks)
        if (b.live) {
            ++counts.blocks;
            counts.arenaUnits += b.units;
        }
    for (const EventSem& e : m->eventSems) counts.eventSems += e.h.live ? 1 : 0;
    for (const MutexSem& x : m->mutexSems) counts.mutexSems += x.h.live ? 1 : 0;
    for (const Queue& q : m->queues) counts.queues += q.h.live ? 1 : 0;
    return counts;
}

// The caller passes in the last sequence number it saw; a different one ends the wait and replaces
// it, so a change made between two calls is still noticed.
APIRET waitForegroundChange(ULONG* seq, ULONG* foreground, ULONG timeoutMs) {
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    return waitForWord(m->foregroundSeq, Deadline::after(timeoutMs), [&](uint32_t now) {
        if (now == *seq) return false;
        *seq = now;
        // Loaded after the sequence number, so it may already be newer than the change that number
        // stands for.
        if (foreground) *foreground = m->foreground.load();
        return true;
    });
}

}  // namespace platform
