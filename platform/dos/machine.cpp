// Attaching a process to its machine, leaving it, and noticing when another process of the
// machine dies so that nothing it held stays held and nobody waits for it for ever.
#include "machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <platform/errors.h>
#include <platform/machine.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "wait.h"

namespace platform {
namespace {

struct Attachment {
    MachineSegment* segment = nullptr;
    int slot = -1;
    int segmentFd = -1;
    int arenaFd = -1;
    std::string name;
    std::string segmentPath;
    std::string arenaPath;
    uint64_t hash = 0;
    int doorbell = -1;
    std::thread monitor;
    std::mutex childrenLock;
    std::set<uint32_t> children;
};

Attachment& attachment() {
    static Attachment* a = new Attachment;  // lives until the process ends
    return *a;
}

bool arenaReserved = false;

// Keeps the arena's address range free from the first moment the platform is loaded, before
// anything else can map memory there.
[[gnu::constructor(101)]] void reserveArena() {
    void* p = mmap(reinterpret_cast<void*>(kArenaBase), kArenaSize, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    arenaReserved = p == reinterpret_cast<void*>(kArenaBase);
    if (p != MAP_FAILED && !arenaReserved) munmap(p, kArenaSize);
}

uint64_t fnv1a(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Start time of a live process (clock ticks since boot), 0 if it is gone or a zombie.
uint64_t processStartTime(uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field) fields.push_back(field);
    // fields[0] is the state (field 3), fields[19] the start time (field 22).
    if (fields.size() < 20) return 0;
    if (fields[0] == "Z" || fields[0] == "X") return 0;
    return std::strtoull(fields[19].c_str(), nullptr, 10);
}

bool slotAlive(const ProcessSlot& p) {
    return p.pid != 0 && processStartTime(p.pid) == p.startTime;
}

std::string doorbellName(uint64_t hash, int slot, uint32_t pid) {
    return "zentravo-" + hex(hash) + "-" + std::to_string(slot) + "-" + std::to_string(pid);
}

sockaddr_un abstractAddress(const std::string& name, socklen_t& length) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    size_t n = std::min(name.size(), sizeof(addr.sun_path) - 1);
    std::memcpy(addr.sun_path + 1, name.data(), n);  // leading NUL: abstract namespace
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return addr;
}

void ring(uint64_t hash, int slot, uint32_t pid, const char* message) {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    socklen_t length = 0;
    sockaddr_un addr = abstractAddress(doorbellName(hash, slot, pid), length);
    (void)sendto(fd, message, std::strlen(message), 0, reinterpret_cast<sockaddr*>(&addr), length);
    close(fd);
}

void initialiseSegment(MachineSegment& m, const std::string& name, int arenaFd) {
    std::memset(static_cast<void*>(&m), 0, sizeof m);
    m.magic = kMachineMagic;
    m.version = kMachineVersion;
    std::snprintf(m.name, sizeof m.name, "%s", name.c_str());
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&m.lock, &attr);
    pthread_mutexattr_destroy(&attr);
    m.nextGeneration = 1;
    m.sessions[0].state = kSessionRunning;  // the desktop
    m.sessions[0].selectable = 1;
    m.foregroundSeq.store(1);  // so a first waitForegroundChange(0) answers at once
    // A crashed machine's arena may still hold old contents: start from zeroes.
    (void)ftruncate(arenaFd, 0);
    (void)ftruncate(arenaFd, static_cast<off_t>(kArenaSize));
    m.initialised.store(1);
}

// Cleans the slot of a process that has gone; the machine lock is held.
void dropSlot(MachineSegment& m, int slot, bool died) {
    uint32_t pid = m.processes[slot].pid;
    releaseProcessObjects(m, slot, died);
    endSessionsOf(m, pid);
    m.processes[slot] = ProcessSlot{};
    bumpAndWake(m.membersSeq);
}

// pidfds of the processes this one has checked with reapIfGone, by slot.
struct PeerHandles {
    std::mutex lock;
    std::map<int, std::pair<uint32_t, int>> bySlot;
};
PeerHandles& peerHandles() {
    static PeerHandles* p = new PeerHandles;
    return *p;
}

void handleDeath(uint32_t pid) {
    Attachment& a = attachment();
    MachineSegment& m = *a.segment;
    {
        MachineLock lock;
        for (int i = 0; i < kMaxProcesses; ++i)
            if (i != a.slot && m.processes[i].pid == pid && !slotAlive(m.processes[i]))
                dropSlot(m, i, true);
        endSessionsOf(m, pid);  // a child that ended before it attached
    }
    std::lock_guard guard(a.childrenLock);
    if (a.children.erase(pid)) (void)waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
}

// The process-death monitor: one thread per process, asleep in poll() on a pidfd of every
// other process of the machine and on its doorbell, which rings when the membership changes.
void monitorMain() {
    Attachment& a = attachment();
    std::map<uint32_t, int> watched;  // pid -> pidfd
    for (;;) {
        std::set<uint32_t> wanted;
        {
            MachineLock lock;
            for (int i = 0; i < kMaxProcesses; ++i)
                if (i != a.slot && a.segment->processes[i].pid)
                    wanted.insert(a.segment->processes[i].pid);
        }
        {
            std::lock_guard guard(a.childrenLock);
            wanted.insert(a.children.begin(), a.children.end());
        }
        std::vector<uint32_t> gone;
        for (auto it = watched.begin(); it != watched.end();) {
            if (!wanted.count(it->first)) {
                close(it->second);
                it = watched.erase(it);
            } else {
                ++it;
            }
        }
        for (uint32_t pid : wanted) {
            if (watched.count(pid)) continue;
            int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
            if (fd < 0) {
                gone.push_back(pid);
                continue;
            }
            watched[pid] = fd;
        }
        for (uint32_t pid : gone) handleDeath(pid);
        if (!gone.empty()) continue;

        std::vector<pollfd> fds;
        fds.push_back({a.doorbell, POLLIN, 0});
        for (auto& [pid, fd] : watched) fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        if (fds[0].revents & POLLIN) {
            char buf[16];
            ssize_t n;
            bool quit = false;
            while ((n = recv(a.doorbell, buf, sizeof buf, MSG_DONTWAIT)) > 0)
                if (n == 4 && std::memcmp(buf, "quit", 4) == 0) quit = true;
            if (quit) break;
        }
        size_t i = 1;
        for (auto it = watched.begin(); it != watched.end(); ++i) {
            if (fds[i].revents) {
                uint32_t pid = it->first;
                close(it->second);
                it = watched.erase(it);
                handleDeath(pid);
            } else {
                ++it;
            }
        }
    }
    for (auto& [pid, fd] : watched) close(fd);
}

void detach() {
    Attachment& a = attachment();
    if (!a.segment) return;
    ring(a.hash, a.slot, static_cast<uint32_t>(getpid()), "quit");
    if (a.monitor.joinable()) a.monitor.join();
    flock(a.segmentFd, LOCK_EX);
    bool last = true;
    {
        MachineLock lock;
        dropSlot(*a.segment, a.slot, false);
        for (int i = 0; i < kMaxProcesses; ++i)
            if (a.segment->processes[i].pid) last = false;
    }
    if (last) {
        shm_unlink(a.segmentPath.c_str());
        shm_unlink(a.arenaPath.c_str());
    }
    flock(a.segmentFd, LOCK_UN);
    close(a.doorbell);
    // The segment and arena stay mapped: threads of this process may still be running.
}

bool validMachineName(const std::string& name) {
    if (name.empty() || name.size() >= kMachineNameMax) return false;
    for (unsigned char c : name)
        if (!std::isprint(c)) return false;
    return true;
}

std::string failAttach(const std::string& why) {
    std::fprintf(stderr, "platform: cannot attach to the machine: %s\n", why.c_str());
    return why;
}

// Opens the machine's segment, or creates it; returns the fd locked with flock.
int openLockedSegment(const std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = shm_open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        flock(fd, LOCK_EX);
        // The last process may have unlinked the segment between our open and our lock: then
        // this fd names a dead object and we start over.
        struct stat byFd {
        }, byName{};
        std::string file = "/dev/shm" + path;
        if (fstat(fd, &byFd) == 0 && stat(file.c_str(), &byName) == 0 &&
            byFd.st_ino == byName.st_ino)
            return fd;
        flock(fd, LOCK_UN);
        close(fd);
    }
    return -1;
}

bool attach() {
    Attachment& a = attachment();
    const char* env = std::getenv("PLATFORM_MACHINE");
    a.name = env && *env ? env : "pid-" + std::to_string(getpid());
    if (!validMachineName(a.name)) {
        failAttach("PLATFORM_MACHINE must be 1 to 63 printable characters");
        return false;
    }
    // The machine's name is data: object names are derived from its hash, never from the text.
    a.hash = fnv1a(a.name);
    a.segmentPath = "/zentravo-machine-" + hex(a.hash);
    a.arenaPath = "/zentravo-arena-" + hex(a.hash);

    a.segmentFd = openLockedSegment(a.segmentPath);
    if (a.segmentFd < 0) {
        failAttach(std::string("shm_open: ") + std::strerror(errno));
        return false;
    }
    struct stat st {};
    fstat(a.segmentFd, &st);
    bool fresh = static_cast<size_t>(st.st_size) != sizeof(MachineSegment);
    if (fresh && ftruncate(a.segmentFd, sizeof(MachineSegment)) != 0) {
        failAttach(std::string("ftruncate: ") + std::strerror(errno));
        return false;
    }
    void* p =
        mmap(nullptr, sizeof(MachineSegment), PROT_READ | PROT_WRITE, MAP_SHARED, a.segmentFd, 0);
    a.arenaFd = shm_open(a.arenaPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (p == MAP_FAILED || a.arenaFd < 0) {
        failAttach(std::string("mapping the machine: ") + std::strerror(errno));
        return false;
    }
    auto* m = static_cast<MachineSegment*>(p);
    a.segment = m;
    if (!fresh && (m->magic != kMachineMagic || m->version != kMachineVersion ||
                   !m->initialised.load() || std::strcmp(m->name, a.name.c_str()) != 0))
        fresh = true;
    if (!fresh) {
        // Remains of processes that were killed: drop them; with nobody left, start anew.
        MachineLock lock;
        bool anyone = false;
        for (int i = 0; i < kMaxProcesses; ++i) {
            if (!m->processes[i].pid) continue;
            if (slotAlive(m->processes[i]))
                anyone = true;
            else
                dropSlot(*m, i, true);
        }
        fresh = !anyone;
    }
    if (fresh) initialiseSegment(*m, a.name, a.arenaFd);

    uint32_t pid = static_cast<uint32_t>(getpid());
    {
        MachineLock lock;
        for (int i = 0; i < kMaxProcesses; ++i) {
            if (m->processes[i].pid) continue;
            a.slot = i;
            m->processes[i].pid = pid;
            m->processes[i].startTime = processStartTime(pid);
            const char* session = std::getenv("PLATFORM_SESSION");
            uint32_t id = session ? static_cast<uint32_t>(std::strtoul(session, nullptr, 10)) : 0;
            // A session id is believed only when the machine started this very process for it.
            if (id >= static_cast<uint32_t>(kMaxSessions) || m->sessions[id].pid != pid) id = 0;
            m->processes[i].sessionId = id;
            break;
        }
    }
    if (a.slot < 0) {
        flock(a.segmentFd, LOCK_UN);
        failAttach("the machine has no free process slot");
        a.segment = nullptr;
        return false;
    }

    int flags = MAP_SHARED | (arenaReserved ? MAP_FIXED : MAP_FIXED_NOREPLACE);
    void* arena =
        mmap(reinterpret_cast<void*>(kArenaBase), kArenaSize, PROT_NONE, flags, a.arenaFd, 0);
    if (arena != reinterpret_cast<void*>(kArenaBase)) {
        {
            MachineLock lock;
            m->processes[a.slot] = ProcessSlot{};
        }
        flock(a.segmentFd, LOCK_UN);
        failAttach("the arena's address range is taken in this process");
        a.segment = nullptr;
        return false;
    }

    a.doorbell = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    socklen_t length = 0;
    sockaddr_un addr = abstractAddress(doorbellName(a.hash, a.slot, pid), length);
    bind(a.doorbell, reinterpret_cast<sockaddr*>(&addr), length);
    bumpAndWake(m->membersSeq);
    flock(a.segmentFd, LOCK_UN);

    for (int i = 0; i < kMaxProcesses; ++i) {
        uint32_t other = m->processes[i].pid;
        if (i != a.slot && other) ring(a.hash, i, other, "join");
    }
    a.monitor = std::thread(monitorMain);
    std::atexit(detach);
    return true;
}

}  // namespace

MachineSegment* machine() {
    static std::once_flag once;
    std::call_once(once, [] { attach(); });
    return attachment().segment;
}

int arenaFile() {
    return attachment().arenaFd;
}

int selfSlot() {
    machine();
    return attachment().slot;
}

MachineLock::MachineLock() {
    int rc = pthread_mutex_lock(&attachment().segment->lock);
    // The holder died inside a short table update; the tables stay usable.
    if (rc == EOWNERDEAD) pthread_mutex_consistent(&attachment().segment->lock);
}

MachineLock::~MachineLock() {
    pthread_mutex_unlock(&attachment().segment->lock);
}

bool sameName(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

bool storeName(char (&out)[kObjectNameMax], const char* name) {
    size_t n = strnlen(name, kObjectNameMax);
    if (n == 0 || n >= kObjectNameMax) return false;
    std::memcpy(out, name, n + 1);
    return true;
}

uint32_t nextGeneration(MachineSegment& m) {
    uint32_t g = m.nextGeneration++ & 0xFFFF;
    if (g == 0) g = m.nextGeneration++ & 0xFFFF;
    return g;
}

void releaseProcessObjects(MachineSegment& m, int slot, bool died) {
    releaseArenaAccess(m, slot);
    releaseSemaphores(m, slot, died);
    releaseQueues(m, slot);
}

bool reapIfGone(MachineSegment& m, int slot) {
    if (slot < 0 || slot >= kMaxProcesses || slot == attachment().slot) return false;
    const uint32_t pid = m.processes[slot].pid;
    if (!pid) return true;
    PeerHandles& peers = peerHandles();
    int fd = -1;
    {
        std::lock_guard guard(peers.lock);
        auto it = peers.bySlot.find(slot);
        if (it != peers.bySlot.end() && it->second.first != pid) {
            close(it->second.second);
            peers.bySlot.erase(it);
            it = peers.bySlot.end();
        }
        if (it == peers.bySlot.end()) {
            fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
            if (fd >= 0 && processStartTime(pid) != m.processes[slot].startTime) {
                close(fd);
                fd = -1;
            }
            if (fd >= 0) peers.bySlot[slot] = {pid, fd};
        } else {
            fd = it->second.second;
        }
    }
    bool gone = fd < 0;
    if (!gone) {
        pollfd p{fd, POLLIN, 0};
        gone = poll(&p, 1, 0) > 0;  // a pidfd turns readable when its process ends
    }
    if (gone) dropSlot(m, slot, true);
    return gone;
}

void watchChild(uint32_t pid) {
    Attachment& a = attachment();
    {
        std::lock_guard guard(a.childrenLock);
        a.children.insert(pid);
    }
    ring(a.hash, a.slot, static_cast<uint32_t>(getpid()), "child");
}

// ---- Public helpers of <platform/machine.h> ----------------------------------------------------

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

std::vector<MachineInfo> listMachines() {
    std::vector<MachineInfo> out;
    DIR* dir = opendir("/dev/shm");
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
        std::string file = e->d_name;
        if (file.rfind("zentravo-machine-", 0) != 0) continue;
        int fd = shm_open(("/" + file).c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) == sizeof(MachineSegment)) {
            void* p = mmap(nullptr, sizeof(MachineSegment), PROT_READ, MAP_SHARED, fd, 0);
            if (p != MAP_FAILED) {
                auto* m = static_cast<const MachineSegment*>(p);
                if (m->magic == kMachineMagic && m->version == kMachineVersion) {
                    MachineInfo info;
                    info.name.assign(m->name, strnlen(m->name, sizeof m->name));
                    for (const auto& slot : m->processes)
                        if (slotAlive(slot)) info.pids.push_back(slot.pid);
                    if (!info.pids.empty()) out.push_back(info);
                }
                munmap(p, sizeof(MachineSegment));
            }
        }
        close(fd);
    }
    closedir(dir);
    return out;
}

}  // namespace platform
