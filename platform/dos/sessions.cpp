// Sessions: programs started on the machine, and which one is in front (0 is the desktop).
#include <dlfcn.h>
#include <link.h>
#include <platform/dos.h>
#include <platform/machine.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "internal/machine.h"
#include "internal/wait.h"
#include "machine_attachment.h"

extern char** environ;

namespace platform {
namespace {

std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool executable(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

int addLibraryDirectory(dl_phdr_info* info, size_t, void* data) {
    auto* dirs = static_cast<std::vector<std::string>*>(data);
    std::string file = info->dlpi_name ? info->dlpi_name : "";
    if (file.find("libzentravo") != std::string::npos) dirs->push_back(directoryOf(file));
    return 0;
}

// Where a program is looked for: beside this executable, beside the libraries (the platform's
// and the Zentravo library's), then along PATH.
std::vector<std::string> searchDirectories() {
    std::vector<std::string> dirs;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        dirs.push_back(directoryOf(self));
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DosStartSession), &info) && info.dli_fname)
        dirs.push_back(directoryOf(info.dli_fname));
    dl_iterate_phdr(addLibraryDirectory, &dirs);
    if (const char* path = std::getenv("PATH")) {
        std::stringstream in(path);
        std::string dir;
        while (std::getline(in, dir, ':'))
            if (!dir.empty()) dirs.push_back(dir);
    }
    return dirs;
}

std::string findProgram(const std::string& name) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) return executable(name) ? name : "";
    std::vector<std::string> names{name};
    // A program asked for by its old ".exe" name is found by its bare name too.
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0)
        names.push_back(name.substr(0, name.size() - 4));
    for (const auto& dir : searchDirectories())
        for (const auto& candidate : names)
            if (executable(dir + "/" + candidate)) return dir + "/" + candidate;
    return "";
}

void setForeground(MachineSegment& m, uint32_t id) {
    if (m.foreground.load() == id) return;
    m.foreground.store(id);
    bumpAndWake(m.foregroundSeq);
}

bool sessionAlive(const Session& s) {
    if (s.state != kSessionRunning) return false;
    if (s.pid == 0) return true;
    const char state = processState(s.pid);  // a zombie has ended
    return state != 0 && state != 'Z' && state != 'X';
}

// How long a program asked to end (SIGTERM) may take before it is ended by force, and how long
// the end by force may take to be seen.
constexpr int kStopGraceMs = 1000;
constexpr int kKillWaitMs = 5000;

// Waits until the process behind the pidfd has ended; false when the limit passed first.
bool waitForEnd(int pidfd, int limitMs) {
    pollfd p{pidfd, POLLIN, 0};
    return poll(&p, 1, limitMs) == 1;
}

int sendSignal(int pidfd, int signal) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// Ends the process: asked first, then forced. SIGCONT lets a stopped process receive the
// request at all (a stopped process takes SIGKILL as it is). The pidfd names the process
// itself, so a pid that was reused in the meantime is never signalled.
bool endProcess(int pidfd) {
    sendSignal(pidfd, SIGTERM);
    sendSignal(pidfd, SIGCONT);
    if (waitForEnd(pidfd, kStopGraceMs)) return true;
    sendSignal(pidfd, SIGKILL);
    return waitForEnd(pidfd, kKillWaitMs);
}

// The sessions that a stop of this scope and id reaches, each with a pidfd of its process; the
// machine lock is held. Sessions whose process has ended already are marked ended on the way.
struct StopTarget {
    uint32_t pid;
    int pidfd;
};
APIRET findStopTargets(MachineSegment& m, ULONG scope, ULONG sessionId,
                       std::vector<StopTarget>& targets) {
    const uint32_t self = currentSession();
    auto take = [&](uint32_t id) -> APIRET {
        Session& s = m.sessions[id];
        if (!sessionAlive(s)) {
            endSessionsOf(m, s.pid);
            return ERROR_SMG_SESSION_NOT_FOUND;
        }
        if (s.parentSession != self) return ERROR_SMG_NOT_PARENT;
        const int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(s.pid), 0));
        if (fd < 0) {  // gone between the look and now
            endSessionsOf(m, s.pid);
            return ERROR_SMG_SESSION_NOT_FOUND;
        }
        targets.push_back({s.pid, fd});
        return NO_ERROR;
    };
    if (scope == STOP_SESSION_SPECIFIED) {
        if (sessionId == 0 || sessionId >= static_cast<ULONG>(kMaxSessions))
            return ERROR_SMG_SESSION_NOT_FOUND;
        if (m.sessions[sessionId].state != kSessionRunning) return ERROR_SMG_SESSION_NOT_FOUND;
        return take(sessionId);
    }
    for (uint32_t id = 1; id < static_cast<uint32_t>(kMaxSessions); ++id)
        if (m.sessions[id].state == kSessionRunning && m.sessions[id].parentSession == self)
            (void)take(id);
    return NO_ERROR;
}

// Whether a stop of this scope and id reaches the process; read without the machine lock.
bool isStopTarget(const MachineSegment& m, ULONG scope, ULONG sessionId, uint32_t pid) {
    const uint32_t self = currentSession();
    for (uint32_t id = 1; id < static_cast<uint32_t>(kMaxSessions); ++id) {
        const Session& s = m.sessions[id];
        if (s.state != kSessionRunning || s.pid != pid || s.parentSession != self) continue;
        if (scope == STOP_SESSION_ALL || id == sessionId) return true;
    }
    return false;
}

// What an ended process held on the machine is let go now rather than when the process-death
// monitor notices, so that its names (the queue a server created) are free when the stop
// returns.
void releaseEndedProcess(MachineSegment& m, uint32_t pid) {
    MachineLock lock;
    for (int i = 0; i < kMaxProcesses; ++i)
        if (m.processes[i].pid == pid && !slotAlive(m.processes[i])) dropSlot(m, i, true);
    endSessionsOf(m, pid);
}

}  // namespace

void endSessionsOf(MachineSegment& m, uint32_t pid) {
    if (pid == 0) return;
    for (uint32_t id = 1; id < static_cast<uint32_t>(kMaxSessions); ++id) {
        Session& s = m.sessions[id];
        if (s.state != kSessionRunning || s.pid != pid) continue;
        s.state = kSessionEnded;
        resetFullScreenSession(m.fullScreen, id);
        if (m.foreground.load() == id) setForeground(m, 0);
    }
}

}  // namespace platform

using namespace platform;

extern "C" {

APIRET DosStartSession(PSTARTDATA start, PULONG sessionId, PPID pid) {
    if (!start || !start->PgmName || !sessionId || !pid) return ERROR_INVALID_PARAMETER;
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    std::string program = findProgram(start->PgmName);
    if (program.empty()) return ERROR_FILE_NOT_FOUND;

    std::vector<std::string> args{program};
    if (start->PgmInputs) {
        std::stringstream in(start->PgmInputs);
        std::string word;
        while (in >> word) args.push_back(word);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    MachineLock lock;  // held across the spawn: the child's attach waits for its session record
    uint32_t id = 0;
    for (uint32_t i = 1; i < static_cast<uint32_t>(kMaxSessions) && !id; ++i)
        if (m->sessions[i].state != kSessionRunning) id = i;
    if (!id) return ERROR_NOT_ENOUGH_MEMORY;

    // The child inherits the environment, and with it this machine and its session id.
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "PLATFORM_MACHINE=", 17) && std::strncmp(*e, "PLATFORM_SESSION=", 17))
            env.emplace_back(*e);
    env.push_back(std::string("PLATFORM_MACHINE=") + machineName());
    env.push_back("PLATFORM_SESSION=" + std::to_string(id));
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return ERROR_FILE_NOT_FOUND;
    Session& s = m->sessions[id];
    s = Session{};
    resetFullScreenSession(m->fullScreen, id);
    s.state = kSessionRunning;
    s.pid = static_cast<uint32_t>(child);
    s.parentSession = currentSession();
    s.type = start->SessionType;
    s.selectable = 1;
    storeName(s.program, program.size() < kObjectNameMax ? program.c_str() : start->PgmName);
    if (start->FgBg == SSF_FGBG_FORE) setForeground(*m, id);
    watchChild(static_cast<uint32_t>(child));
    *sessionId = id;
    *pid = static_cast<PID>(child);
    return NO_ERROR;
}

APIRET DosSetSession(ULONG sessionId, PSTATUSDATA status) {
    if (!status || status->SelectInd > SET_SESSION_NON_SELECTABLE) return ERROR_INVALID_PARAMETER;
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    if (sessionId == 0 || sessionId >= static_cast<ULONG>(kMaxSessions) ||
        !sessionAlive(m->sessions[sessionId]))
        return ERROR_SMG_SESSION_NOT_FOUND;
    if (status->SelectInd != SET_SESSION_UNCHANGED)
        m->sessions[sessionId].selectable = status->SelectInd == SET_SESSION_SELECTABLE;
    return NO_ERROR;
}

APIRET DosSelectSession(ULONG sessionId) {
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    if (sessionId >= static_cast<ULONG>(kMaxSessions)) return ERROR_SMG_SESSION_NOT_FOUND;
    if (sessionId != 0 && !sessionAlive(m->sessions[sessionId])) {
        endSessionsOf(*m, m->sessions[sessionId].pid);
        return ERROR_SMG_SESSION_NOT_FOUND;
    }
    setForeground(*m, sessionId);
    return NO_ERROR;
}

APIRET DosStopSession(ULONG scope, ULONG sessionId) {
    if (scope != STOP_SESSION_SPECIFIED && scope != STOP_SESSION_ALL)
        return ERROR_INVALID_PARAMETER;
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    std::vector<StopTarget> targets;
    std::vector<StopTarget> endedHolders;
    APIRET rc = NO_ERROR;
    {
        // A target stopped in the middle of a machine call holds the lock that finding it needs.
        // It is one this call ends anyway, so it is ended now; its death hands the lock over.
        // While a stopped process holds the lock nothing else changes the tables, so reading
        // them to recognise it is safe.
        auto endStoppedTarget = [&](uint32_t holder) {
            if (!isStopTarget(*m, scope, sessionId, holder)) return;
            for (const StopTarget& t : endedHolders)
                if (t.pid == holder) return;
            const int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(holder), 0));
            if (fd < 0) return;
            sendSignal(fd, SIGKILL);
            endedHolders.push_back({holder, fd});
        };
        MachineLock lock(endStoppedTarget);
        rc = findStopTargets(*m, scope, sessionId, targets);
    }
    // The holder ended above was the session asked for: that one was found gone.
    if (!endedHolders.empty() && rc == ERROR_SMG_SESSION_NOT_FOUND) rc = NO_ERROR;
    for (const StopTarget& t : endedHolders) {
        if (waitForEnd(t.pidfd, kKillWaitMs)) releaseEndedProcess(*m, t.pid);
        close(t.pidfd);
    }
    // The waits run without the machine lock: the ending process may need it on its way out.
    for (const StopTarget& t : targets) {
        if (endProcess(t.pidfd))
            releaseEndedProcess(*m, t.pid);
        else if (rc == NO_ERROR)
            rc = ERROR_BUSY;  // not even SIGKILL ended it in time (a process stuck in the kernel)
        close(t.pidfd);
    }
    return rc;
}

}  // extern "C"
