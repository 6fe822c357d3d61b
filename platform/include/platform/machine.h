// The machine this process belongs to: its name, sessions and the foreground, for the other
// platform modules and for tools such as platformctl.
#pragma once

#include <platform/export.h>
#include <platform/os2def.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The name of the machine (PLATFORM_MACHINE, or "pid-<pid>" for a machine of its own); null
// when the process could not attach (the reason went to stderr).
PLATFORM_API const char* machineName();
// The session this process runs in: 0 (the desktop) unless DosStartSession started it.
PLATFORM_API ULONG currentSession();
// The session in front.
PLATFORM_API ULONG foregroundSession();
// Waits until the foreground changes after the change counted by *seq (start with 0 to get the
// current state at once); updates *seq and *foreground. ERROR_TIMEOUT when the limit passes.
PLATFORM_API APIRET waitForegroundChange(ULONG* seq, ULONG* foreground, ULONG timeoutMs);
// Waits until the screen has changed count more times from now (a present, a blit or a paint
// on the desktop, a blit on a full-screen mode); ERROR_TIMEOUT when the limit passes first.
PLATFORM_API APIRET waitScreenChanges(uint32_t count, ULONG timeoutMs);

struct MachineInfo {
    std::string name;
    std::vector<ULONG> pids;
};
// The machines of this host that have live processes.
PLATFORM_API std::vector<MachineInfo> listMachines();

struct SessionInfo {
    ULONG id = 0;
    bool running = false;  // false: ended, its id not yet reused
    ULONG pid = 0;
    std::string program;  // empty for the desktop (session 0)
};
// The sessions of this machine, by id; the desktop is session 0.
PLATFORM_API std::vector<SessionInfo> listSessions();

// The machine's live shared objects: arena blocks (and the 64 KiB units they take), event and
// mutex semaphores, and queues. Lets a test see that a run left nothing behind.
struct ObjectCounts {
    ULONG blocks = 0;
    ULONG arenaUnits = 0;
    ULONG eventSems = 0;
    ULONG mutexSems = 0;
    ULONG queues = 0;
    bool operator==(const ObjectCounts&) const = default;
};
PLATFORM_API ObjectCounts machineObjectCounts();

}  // namespace platform
