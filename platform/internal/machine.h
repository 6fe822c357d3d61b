// The machine: one shared-memory segment that every process of a machine maps, holding the
// tables of all shared objects (arena blocks, semaphores, queues, sessions) and the list of
// attached processes. Internal to the platform library.
#pragma once

#include <platform/os2def.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "internal/clipboard_state.h"
#include "internal/desktop_state.h"
#include "internal/fullscreen_state.h"

namespace platform {

inline constexpr uint32_t kMachineMagic = 0x5A4D4143;  // "ZMAC"
inline constexpr uint32_t kMachineVersion = 6;
inline constexpr size_t kMachineNameMax = 64;
inline constexpr size_t kObjectNameMax = 256;
inline constexpr int kMaxProcesses = 64;
inline constexpr int kMaxBlocks = 1024;
inline constexpr int kMaxEventSems = 512;
inline constexpr int kMaxMutexSems = 256;
inline constexpr int kMaxQueues = 128;
inline constexpr int kQueueCapacity = 512;
inline constexpr int kMaxSessions = 32;
static_assert(kMaxSessions == kFullScreenSessions);

// The 32-bit arena: the same addresses in every process of every machine.
inline constexpr uintptr_t kArenaBase = 0x20000000;
inline constexpr size_t kArenaSize = 0x40000000;  // up to 0x5FFFFFFF
inline constexpr size_t kArenaUnit = 64 * 1024;
inline constexpr size_t kArenaUnits = kArenaSize / kArenaUnit;

using ProcessMask = uint64_t;
static_assert(kMaxProcesses <= 64, "a process mask is one 64-bit word");

struct ProcessSlot {
    uint32_t pid;        // 0: free
    uint64_t startTime;  // kernel start time, so a reused pid is not taken for this one
    uint32_t sessionId;
};

struct ArenaBlock {
    uint32_t live;
    uint32_t gettable;
    uint32_t firstUnit;
    uint32_t units;
    ProcessMask access;  // processes that may use the block
    uint32_t held;       // kept while no process has access (the clipboard's bitmap)
};

// Every shared object carries a generation, so a handle to a freed slot is refused.
struct ObjectHeader {
    uint32_t live;
    uint32_t generation;
    uint32_t shared;  // 0: private to creatorSlot
    int32_t creatorSlot;
    char name[kObjectNameMax];      // empty for unnamed objects
    uint16_t opens[kMaxProcesses];  // open count per process
};

struct EventSem {
    ObjectHeader h;
    std::atomic<uint32_t> postCount;
    std::atomic<uint32_t> deaths;  // bumped when a process that had it open dies
    uint32_t deathsSeen;           // deaths at the last post or reset
    std::atomic<uint32_t> seq;     // futex word: bumped on every change waiters care about
    std::atomic<uint32_t> waiters;
};

struct MutexSem {
    ObjectHeader h;
    std::atomic<uint64_t> owner;  // (slot + 1) << 32 | thread id; 0 when free
    uint32_t requestCount;
    std::atomic<uint32_t> ownerDied;
    std::atomic<uint32_t> seq;
};

struct QueueElement {
    uint32_t writerPid;
    uint32_t request;
    uint32_t length;
    uint32_t data;
    uint32_t priority;
};

struct Queue {
    ObjectHeader h;
    uint32_t ownerPid;
    uint32_t order;
    uint32_t head;  // index of the oldest element
    uint32_t count;
    uint32_t notifySem;  // posted on every write once a no-wait read found the queue empty
    std::atomic<uint32_t> seq;
    std::atomic<uint32_t> readers;  // threads blocked in a read
    QueueElement elements[kQueueCapacity];
};

enum SessionState : uint32_t { kSessionFree = 0, kSessionRunning = 1, kSessionEnded = 2 };

struct Session {
    uint32_t state;
    uint32_t pid;
    uint32_t parentSession;
    uint32_t type;
    uint32_t selectable;
    char program[kObjectNameMax];
};

// The machine's joysticks in plugging order; guarded by the machine lock
// (platform/dos/joysticks.cpp).
inline constexpr int kJoystickSlots = 8;
struct JoystickSlot {
    uint32_t source;  // JoystickSource of <platform/joysticks.h>
    uint32_t hostId;  // the host's instance id of a host joystick
    int32_t x;
    int32_t y;
    uint32_t buttons;
};
struct JoystickTable {
    uint32_t count;
    JoystickSlot slots[kJoystickSlots];
};

// Machine-wide state of the screens and the window system.
struct DisplayState {
    std::atomic<uint32_t> desktopHostPid;  // the process that hosts PM, 0 = none yet
    uint32_t screenAddress;                // the desktop surface in the arena
    uint32_t screenWidth;
    uint32_t screenHeight;
    uint32_t screenPitchBytes;
    uint32_t screenFourcc;
    uint32_t screenAccess;                    // ScreenAccess of platform/screen/screen_settings.h
    uint32_t diveInputCount;                  // FOURCCs that DIVE's blitter takes (the machine's
    uint32_t diveInputs[8];                   // PLATFORM_DIVE_INPUTS)
    std::atomic<uint32_t> screenChangeSeq;    // bumped (and woken) whenever a surface changes
    std::atomic<uint64_t> screenChangedArea;  // what changed since the presenter last looked
                                              // (platform/screen/screen_changes.cpp)
    uint32_t screenPalette[256];  // what an 8-bit desktop screen's indices show, 0x00RRGGBB:
                                  // written under the machine lock, read entry by entry
                                  // (platform/screen/screen_palette.cpp)
    DesktopState desktop;         // PM's machine-wide state (platform/pm)
    JoystickTable joysticks;      // what GAME$ reads
    ClipboardState clipboard;     // the clipboard (platform/pm)
    uint8_t reserved[1024 - sizeof(JoystickTable) - sizeof(ClipboardState)];  // room for more
};

// The marks of <platform/latency_trace.h>: a ring that writers of every process fill without a
// lock. A mark is one word, the time in ns shifted left by 4 with the hop below; a slot's `lap`
// (the mark's index in the ring's whole history, plus one) is 0 while the word is written and
// stored after it, so a reader takes only marks that are whole and not yet overwritten.
inline constexpr uint32_t kLatencyMarkSlots = 16384;
struct LatencyMarkSlot {
    std::atomic<uint64_t> mark;
    std::atomic<uint32_t> lap;
};
struct LatencyTraceRing {
    std::atomic<uint32_t> next;  // marks taken so far
    LatencyMarkSlot slots[kLatencyMarkSlots];
};

struct MachineSegment {
    uint32_t magic;
    uint32_t version;
    std::atomic<uint32_t> initialised;
    char name[kMachineNameMax];
    pthread_mutex_t lock;  // robust, process-shared: guards every table below
    std::atomic<uint32_t> membersSeq;
    ProcessSlot processes[kMaxProcesses];
    uint32_t nextGeneration;
    uint8_t unitUsed[kArenaUnits];
    ArenaBlock blocks[kMaxBlocks];
    EventSem eventSems[kMaxEventSems];
    MutexSem mutexSems[kMaxMutexSems];
    Queue queues[kMaxQueues];
    Session sessions[kMaxSessions];  // index = session id; 0 is the desktop
    std::atomic<uint32_t> foreground;
    std::atomic<uint32_t> foregroundSeq;
    DisplayState display;
    FullScreenState fullScreen;     // the full-screen sessions' screens and input (platform/mgl)
    LatencyTraceRing latencyTrace;  // platform/dos/latency_trace.cpp
};

// The attached machine, or null when attaching failed (the reason went to stderr).
MachineSegment* machine();
// This process's slot in the machine.
int selfSlot();
// Takes the machine lock; recovers the tables' lock when its holder died.
class MachineLock {
  public:
    // Called while the lock is held by a process that is stopped (a signal or a debugger stopped
    // it in the middle of a machine call): it may end that process, which hands the lock over.
    using StoppedHolder = std::function<void(uint32_t pid)>;

    MachineLock();
    // Waits in short slices, and asks `onStoppedHolder` about a stopped holder after each one.
    explicit MachineLock(const StoppedHolder& onStoppedHolder);
    ~MachineLock();
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;
};

// Handles: kind in the top 4 bits, generation in the next 16, index in the low 12.
enum HandleKind : uint32_t { kHandleEvent = 1, kHandleMutex = 2, kHandleQueue = 3 };
inline uint32_t makeHandle(HandleKind kind, uint32_t generation, uint32_t index) {
    return (static_cast<uint32_t>(kind) << 28) | ((generation & 0xFFFF) << 12) | (index & 0xFFF);
}
inline uint32_t handleKind(uint32_t h) {
    return h >> 28;
}
inline uint32_t handleGeneration(uint32_t h) {
    return (h >> 12) & 0xFFFF;
}
inline uint32_t handleIndex(uint32_t h) {
    return h & 0xFFF;
}

// Case-insensitive comparison of object names.
bool sameName(const char* a, const char* b);
// Copies a name, refusing empty or overlong ones.
bool storeName(char (&out)[kObjectNameMax], const char* name);
uint32_t nextGeneration(MachineSegment& m);

// Asks the process-death monitor to watch a process started by this one (a session's child),
// so its end is noticed even if it never attaches.
void watchChild(uint32_t pid);

// True while the process runs: it exists and is not a zombie waiting for its parent.
bool processRunning(uint32_t pid);

// True (and the process's objects released) when the process in the slot has ended; a cheap
// check for the moment a peer is about to be relied on. The machine lock must be held.
bool reapIfGone(MachineSegment& m, int slot);

// Cleanup of a process that left or died; the machine lock must be held.
void releaseProcessObjects(MachineSegment& m, int slot, bool died);
// Subsystem parts of that cleanup (each in the module that owns the table).
void releaseArenaAccess(MachineSegment& m, int slot);
void releaseSemaphores(MachineSegment& m, int slot, bool died);
void releaseQueues(MachineSegment& m, int slot);
void endSessionsOf(MachineSegment& m, uint32_t pid);

// Protection changes of arena ranges in this process.
void arenaProtect(uint32_t firstUnit, uint32_t units, bool accessible);
// The file behind the arena.
int arenaFile();
// Gives the memory of a freed block back and zeroes it.
void arenaDiscard(uint32_t firstUnit, uint32_t units);
// With the machine lock held: keeps the block at address alive while no process has access,
// or lets it go (freed at once when no process has access); false for no such block.
bool arenaSetHeld(MachineSegment& m, uint32_t address, bool held);
// With the machine lock held: gives this process access to the block at address, or takes its
// access away again (the block stays while another process has access or it is held). Returns
// whether this process had access before; *found tells whether the block exists.
bool arenaSetAccess(MachineSegment& m, uint32_t address, bool access, bool* found);

}  // namespace platform
