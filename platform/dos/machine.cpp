// Attaching a process to its machine and leaving it, the machine lock, and the table helpers
// that every module of platform/dos shares.
#include <fcntl.h>
#include <linux/futex.h>
#include <platform/errors.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zentravo/scope_exit.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "internal/wait.h"
#include "machine_attachment.h"

namespace platform {
namespace {}  // namespace

using zentravo::ScopeExit;

Attachment& attachment() {
    static Attachment* a = new Attachment;  // lives until the process ends
    return *a;
}

namespace {

bool arenaReserved = false;

// Keeps the arena's address range free from the first moment the platform is loaded, before
// anything else can map memory there.
[[gnu::constructor(101)]] void reserveArena() {
    void* p = mmap(reinterpret_cast<void*>(kArenaBase), kArenaSize, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    arenaReserved = p == reinterpret_cast<void*>(kArenaBase);
    if (p != MAP_FAILED && !arenaReserved) munmap(p, kArenaSize);
}

// The machine name's hash (FNV-1a), from which its object names are made.
uint64_t fnv1a(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Lays out a new machine: empty tables, the desktop session, a zeroed arena.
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

// Takes a free process slot for this process; -1 when the machine has none. The segment's
// flock is held.
int claimSlot(MachineSegment& m, uint32_t pid) {
    MachineLock lock;
    for (int i = 0; i < kMaxProcesses; ++i) {
        if (m.processes[i].pid) continue;
        m.processes[i].pid = pid;
        m.processes[i].startTime = processStartTime(pid);
        const char* session = std::getenv("PLATFORM_SESSION");
        uint32_t id = session ? static_cast<uint32_t>(std::strtoul(session, nullptr, 10)) : 0;
        // A session id is believed only when the machine started this very process for it.
        if (id >= static_cast<uint32_t>(kMaxSessions) || m.sessions[id].pid != pid) id = 0;
        m.processes[i].sessionId = id;
        return i;
    }
    return -1;
}

// Joins the machine named by PLATFORM_MACHINE, creating it when nobody runs on it. Each step
// that takes a descriptor, the segment's flock, a mapping or a slot pairs it with its undo, so
// a join that fails at any step leaves nothing held and the next process joins normally.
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

    const int segmentFd = openLockedSegment(a.segmentPath);
    if (segmentFd < 0) {
        failAttach(std::string("shm_open: ") + std::strerror(errno));
        return false;
    }
    ScopeExit closeSegment([&] { close(segmentFd); });
    ScopeExit unlockSegment([&] { flock(segmentFd, LOCK_UN); });

    struct stat st {};
    if (fstat(segmentFd, &st) != 0) {
        failAttach(std::string("fstat: ") + std::strerror(errno));
        return false;
    }
    bool fresh = static_cast<size_t>(st.st_size) != sizeof(MachineSegment);
    if (fresh && ftruncate(segmentFd, sizeof(MachineSegment)) != 0) {
        failAttach(std::string("ftruncate: ") + std::strerror(errno));
        return false;
    }
    void* p =
        mmap(nullptr, sizeof(MachineSegment), PROT_READ | PROT_WRITE, MAP_SHARED, segmentFd, 0);
    if (p == MAP_FAILED) {
        failAttach(std::string("mapping the machine: ") + std::strerror(errno));
        return false;
    }
    ScopeExit unmapSegment([&] { munmap(p, sizeof(MachineSegment)); });
    const int arenaFd = shm_open(a.arenaPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (arenaFd < 0) {
        failAttach(std::string("opening the arena: ") + std::strerror(errno));
        return false;
    }
    ScopeExit closeArena([&] { close(arenaFd); });

    auto* m = static_cast<MachineSegment*>(p);
    a.segment = m;  // MachineLock locks the attachment's segment
    ScopeExit forgetSegment([&] { a.segment = nullptr; });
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
    if (fresh) initialiseSegment(*m, a.name, arenaFd);

    const uint32_t pid = static_cast<uint32_t>(getpid());
    const int slot = claimSlot(*m, pid);
    if (slot < 0) {
        failAttach("the machine has no free process slot");
        return false;
    }
    ScopeExit freeSlot([&] {
        MachineLock lock;
        m->processes[slot] = ProcessSlot{};
    });

    int flags = MAP_SHARED | (arenaReserved ? MAP_FIXED : MAP_FIXED_NOREPLACE);
    void* arena =
        mmap(reinterpret_cast<void*>(kArenaBase), kArenaSize, PROT_NONE, flags, arenaFd, 0);
    if (arena != reinterpret_cast<void*>(kArenaBase)) {
        if (arena != MAP_FAILED) munmap(arena, kArenaSize);  // placed elsewhere: not ours to keep
        failAttach("the arena's address range is taken in this process");
        return false;
    }
    // A later failure puts the reservation back in place of the machine's arena.
    ScopeExit unmapArena([&] {
        if (arenaReserved)
            mmap(reinterpret_cast<void*>(kArenaBase), kArenaSize, PROT_NONE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
        else
            munmap(reinterpret_cast<void*>(kArenaBase), kArenaSize);
    });

    const int doorbell = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (doorbell < 0) {
        failAttach(std::string("doorbell socket: ") + std::strerror(errno));
        return false;
    }
    ScopeExit closeDoorbell([&] { close(doorbell); });
    socklen_t length = 0;
    sockaddr_un addr = abstractAddress(doorbellName(a.hash, slot, pid), length);
    // Without its doorbell the monitor could never be told to stop: no join without one.
    if (bind(doorbell, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
        failAttach(std::string("doorbell: ") + std::strerror(errno));
        return false;
    }

    // Joined: the attachment keeps everything but the flock.
    closeSegment.dismiss();
    closeArena.dismiss();
    closeDoorbell.dismiss();
    unmapSegment.dismiss();
    forgetSegment.dismiss();
    freeSlot.dismiss();
    unmapArena.dismiss();
    a.segmentFd = segmentFd;
    a.arenaFd = arenaFd;
    a.doorbell = doorbell;
    a.slot = slot;
    bumpAndWake(m->membersSeq);
    return true;
}

// Joins the machine, then tells the other processes and starts this one's monitor.
bool attachAndAnnounce() {
    if (!attach()) return false;
    Attachment& a = attachment();
    MachineSegment* m = a.segment;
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
    std::call_once(once, [] { attachAndAnnounce(); });
    return attachment().segment;
}

int arenaFile() {
    return attachment().arenaFd;
}

int selfSlot() {
    machine();
    return attachment().slot;
}

namespace {

// The holder died inside a short table update; the tables stay usable.
void recoverIfHolderDied(MachineSegment& m, int rc) {
    if (rc == EOWNERDEAD) pthread_mutex_consistent(&m.lock);
}

// The thread holding the lock, 0 while it is free. A robust mutex keeps its owner's thread id in
// the lock word from the moment it is taken (the kernel's robust-futex protocol needs it there to
// tell waiters that the owner died), so the holder is known even when it was stopped at once.
uint32_t lockOwnerThread(pthread_mutex_t& lock) {
    return static_cast<uint32_t>(__atomic_load_n(&lock.__data.__lock, __ATOMIC_RELAXED)) &
           FUTEX_TID_MASK;
}

// How many one-millisecond tries of a wait that watches the holder pass between looks at it.
constexpr unsigned kStoppedHolderLookTries = 20;

}  // namespace

MachineLock::MachineLock() {
    MachineSegment& m = *attachment().segment;
    recoverIfHolderDied(m, pthread_mutex_lock(&m.lock));
}

// A process stopped from outside while it holds the lock holds it until it is continued. Only a
// caller that means to end that process anyway (a parent stopping its child session) can do
// better than wait, so only such a caller watches the holder. It tries the lock every
// millisecond and looks at the holder every kStoppedHolderLookTries tries. Trying rather than a
// timed wait: a timed wait that finds the holder dead takes the lock without the thread
// sanitizer seeing it taken.
MachineLock::MachineLock(const StoppedHolder& onStoppedHolder) {
    MachineSegment& m = *attachment().segment;
    int rc = 0;
    for (unsigned tries = 1;; ++tries) {
        rc = pthread_mutex_trylock(&m.lock);
        if (rc != EBUSY) break;
        if (tries % kStoppedHolderLookTries == 0) {
            const uint32_t thread = lockOwnerThread(m.lock);
            const char state = thread ? processState(thread) : 0;
            if (state == 'T' || state == 't')
                if (const uint32_t pid = processOfThread(thread)) onStoppedHolder(pid);
        }
        timespec pause{0, 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    recoverIfHolderDied(m, rc);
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

}  // namespace platform
