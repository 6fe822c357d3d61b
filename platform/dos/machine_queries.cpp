// The public questions about this process's machine (<platform/machine.h>): its name, this
// process's session, the session in front.
#include <platform/errors.h>
#include <platform/machine.h>

#include "internal/wait.h"
#include "machine_attachment.h"

namespace platform {

const char* machineName() {
    return machine() ? attachment().name.c_str() : nullptr;
}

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

APIRET waitForegroundChange(ULONG* seq, ULONG* foreground, ULONG timeoutMs) {
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    Deadline deadline = Deadline::after(timeoutMs);
    for (;;) {
        uint32_t now = m->foregroundSeq.load();
        if (now != *seq) {
            *seq = now;
            if (foreground) *foreground = m->foreground.load();
            return NO_ERROR;
        }
        WaitResult r = waitWord(m->foregroundSeq, now, deadline);
        if (r == WaitResult::Killed) return ERROR_INTERRUPT;
        if (r == WaitResult::TimedOut) return ERROR_TIMEOUT;
    }
}

}  // namespace platform
