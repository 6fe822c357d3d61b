// Sessions: programs started on the machine, and which one is in front (0 is the desktop).
#include <dlfcn.h>
#include <link.h>
#include <platform/dos.h>
#include <platform/machine.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "internal/machine.h"
#include "internal/wait.h"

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
    struct stat st {};
    std::string proc = "/proc/" + std::to_string(s.pid) + "/stat";
    if (stat(proc.c_str(), &st) != 0) return false;
    // A zombie has ended.
    FILE* f = std::fopen(proc.c_str(), "r");
    if (!f) return false;
    char line[512] = {0};
    size_t got = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[got] = '\0';
    const char* close = std::strrchr(line, ')');
    return close && close[1] == ' ' && close[2] != 'Z' && close[2] != 'X';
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

}  // extern "C"
