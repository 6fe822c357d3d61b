// Event and mutex semaphores, private to a process or shared by name across the machine.
#include "semaphores.h"

#include <platform/dos.h>

#include <cstring>

#include "internal/machine.h"
#include "internal/wait.h"
#include "object_wait.h"

namespace platform {
namespace {

// Keeps event and mutex semaphores in two fixed tables of the machine segment, guarded by the
// machine lock and sharing one header, so the templates for finding, creating and opening serve
// both. A shared semaphore lives until the last open in the machine is given back, a private one
// until its creator closes it or goes. Waits run through waitOnObject: an event counts its
// sleepers so that a post can skip the wake-up, while a mutex bumps seq on every full release.
// When a process goes, releaseSemaphores gives back what it held and lets the waiters look again.
constexpr char kSemPrefix[] = "\\SEM32\\";

// The slot goes in the upper half plus one, so that slot 0 never yields 0, which means unowned.
// Slot 2, thread 5 gives 0x300000005; releaseSemaphores takes the slot back out by the same rule.
uint64_t selfOwner() {
    return (static_cast<uint64_t>(selfSlot()) + 1) << 32 | DosQueryThreadId();
}

int totalOpens(const ObjectHeader& h) {
    int n = 0;
    for (uint16_t c : h.opens) n += c;
    return n;
}

// Tells only whether the handle names a live object, not whether this process may use it; that is
// usable's part. The result holds only under the machine lock.
template <typename T, int N>
T* lookup(T (&table)[N], HandleKind kind, uint32_t handle, uint32_t* index = nullptr) {
    if (handleKind(handle) != kind) return nullptr;
    uint32_t i = handleIndex(handle);
    if (i >= static_cast<uint32_t>(N)) return nullptr;
    T& o = table[i];
    if (!o.h.live || o.h.generation != handleGeneration(handle)) return nullptr;
    if (index) *index = i;
    return &o;
}

// The object, if this process may use the handle.
template <typename T, int N>
T* usable(T (&table)[N], HandleKind kind, uint32_t handle) {
    T* o = lookup(table, kind, handle);
    if (!o) return nullptr;
    int self = selfSlot();
    // A private object belongs to its creator alone. A shared one needs an open of this process's
    // own, even if the handle value is right.
    if (!o->h.shared && o->h.creatorSlot != self) return nullptr;
    if (o->h.shared && o->h.opens[self] == 0) return nullptr;
    return o;
}

// No name is fine here and makes an unnamed semaphore; the prefix with nothing after it is
// refused.
APIRET checkName(PCSZ name) {
    if (!name) return NO_ERROR;
    if (strncasecmp(name, kSemPrefix, sizeof kSemPrefix - 1) != 0) return ERROR_INVALID_NAME;
    size_t n = strnlen(name, kObjectNameMax);
    if (n == sizeof kSemPrefix - 1 || n >= kObjectNameMax) return ERROR_INVALID_NAME;
    return NO_ERROR;
}

// Fills in the header only: the caller must set the semaphore's own state before it releases the
// machine lock, since the place may hold values of an earlier one. The caller has also made sure
// that machine() is not null.
template <typename T, int N>
APIRET create(T (&table)[N], HandleKind kind, PCSZ name, ULONG attr, uint32_t* handle, T** out) {
    if (APIRET rc = checkName(name)) return rc;
    MachineSegment& m = *machine();
    if (name)
        for (T& o : table)
            if (o.h.live && o.h.name[0] && sameName(o.h.name, name)) return ERROR_DUPLICATE_NAME;
    for (int i = 0; i < N; ++i) {
        T& o = table[i];
        if (o.h.live) continue;
        o.h = ObjectHeader{};
        o.h.live = 1;
        o.h.generation = nextGeneration(m);
        o.h.shared = (name || (attr & DC_SEM_SHARED)) ? 1 : 0;
        o.h.creatorSlot = selfSlot();
        if (name) storeName(o.h.name, name);
        o.h.opens[selfSlot()] = 1;
        *handle = makeHandle(kind, o.h.generation, static_cast<uint32_t>(i));
        *out = &o;
        return NO_ERROR;
    }
    return ERROR_TOO_MANY_SEMAPHORES;
}

// With a name, handle is output only. Without one it is input too: the caller passes the handle of
// a shared semaphore, named or not, and gets the same value back with one more open counted.
template <typename T, int N>
APIRET open(T (&table)[N], HandleKind kind, PCSZ name, uint32_t* handle) {
    if (!handle) return ERROR_INVALID_PARAMETER;
    if (APIRET rc = checkName(name)) return rc;
    int self = selfSlot();
    for (int i = 0; i < N; ++i) {
        T& o = table[i];
        if (!o.h.live || !o.h.shared) continue;
        bool match = name ? (o.h.name[0] && sameName(o.h.name, name))
                          : *handle == makeHandle(kind, o.h.generation, static_cast<uint32_t>(i));
        if (!match) continue;
        // One more would wrap the 16-bit count to 0, and usable would then refuse this process.
        if (o.h.opens[self] == 0xFFFF) return ERROR_TOO_MANY_SEMAPHORES;
        o.h.opens[self]++;
        *handle = makeHandle(kind, o.h.generation, static_cast<uint32_t>(i));
        return NO_ERROR;
    }
    return name ? ERROR_SEM_NOT_FOUND : ERROR_INVALID_HANDLE;
}

}  // namespace

// For callers already holding the machine lock. It uses lookup rather than usable because the
// poster may be a queue writer that never opened the reader's event. At 0xFFFF posts the count
// stays put, and the event remains posted.
void postEventLocked(MachineSegment& m, uint32_t handle, DeferredWake& wake) {
    if (EventSem* s = lookup(m.eventSems, kHandleEvent, handle)) {
        if (s->postCount.load() < 0xFFFF) s->postCount.fetch_add(1);
        // A post settles earlier deaths. If one opener died, deaths is 1 and deathsSeen 0, so
        // waits fail; after this both are 1, and only a further death fails them.
        s->deathsSeen = s->deaths.load();
        wakeCountedWaiters(s->seq, s->waiters, wake);
    }
}

bool eventHandleUsable(uint32_t handle) {
    MachineLock lock;
    return usable(machine()->eventSems, kHandleEvent, handle) != nullptr;
}

void releaseSemaphores(MachineSegment& m, int slot, bool died) {
    for (EventSem& s : m.eventSems) {
        if (!s.h.live) continue;
        if (!s.h.shared) {
            if (s.h.creatorSlot != slot) continue;
            s.h.live = 0;
            bumpAndWake(s.seq);
            continue;
        }
        if (!s.h.opens[slot]) continue;
        s.h.opens[slot] = 0;
        // Whoever waits on a semaphore that a dead process could have posted learns of it.
        if (died) s.deaths.fetch_add(1);
        if (totalOpens(s.h) == 0) s.h.live = 0;
        // Needed even if the semaphore lives on, so that sleepers look again and see the changed
        // deaths.
        bumpAndWake(s.seq);
    }
    for (MutexSem& x : m.mutexSems) {
        if (!x.h.live) continue;
        // Any thread of the process counts as owner here, since only the slot half is compared.
        // The mutex becomes free, and ownerDied is left for the next one to take it.
        if (static_cast<int>(x.owner.load() >> 32) == slot + 1) {
            x.owner.store(0);
            x.requestCount = 0;
            x.ownerDied.store(1);
            bumpAndWake(x.seq);
        }
        bool mine = x.h.shared ? x.h.opens[slot] != 0 : x.h.creatorSlot == slot;
        if (!mine) continue;
        x.h.opens[slot] = 0;
        if (!x.h.shared || totalOpens(x.h) == 0) {
            x.h.live = 0;
            bumpAndWake(x.seq);
        }
    }
}

}  // namespace platform

using namespace platform;

extern "C" {

// ---- Event semaphores -------------------------------------------------------------------------

APIRET DosCreateEventSem(PCSZ name, PHEV phev, ULONG attr, BOOL posted) {
    if (!phev) return ERROR_INVALID_PARAMETER;
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    EventSem* s = nullptr;
    if (APIRET rc = create(m->eventSems, kHandleEvent, name, attr, phev, &s)) return rc;
    s->postCount.store(posted ? 1 : 0);
    s->deaths.store(0);
    s->deathsSeen = 0;
    // Sleepers of a closed semaphore in this place did not give their counts back.
    s->waiters.store(0);
    bumpAndWake(s->seq);
    return NO_ERROR;
}

APIRET DosOpenEventSem(PCSZ name, PHEV phev) {
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    return open(m->eventSems, kHandleEvent, name, phev);
}

APIRET DosCloseEventSem(HEV hev) {
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    EventSem* s = usable(m->eventSems, kHandleEvent, hev);
    if (!s) return ERROR_INVALID_HANDLE;
    int self = selfSlot();
    // The last open may not go while threads sleep on the event. With two opens and one sleeper,
    // the first close succeeds and the second is refused.
    if (totalOpens(s->h) <= 1 && s->waiters.load() > 0) return ERROR_SEM_BUSY;
    if (s->h.opens[self]) s->h.opens[self]--;
    if (totalOpens(s->h) == 0) {
        s->h.live = 0;
        bumpAndWake(s->seq);
    }
    return NO_ERROR;
}

APIRET DosPostEventSem(HEV hev) {
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    DeferredWake wake;
    MachineLock lock;
    EventSem* s = usable(m->eventSems, kHandleEvent, hev);
    if (!s) return ERROR_INVALID_HANDLE;
    uint32_t before = s->postCount.load();
    if (before >= 0xFFFF) return ERROR_TOO_MANY_POSTS;
    s->postCount.store(before + 1);
    s->deathsSeen = s->deaths.load();
    wakeCountedWaiters(s->seq, s->waiters, wake);
    // ERROR_ALREADY_POSTED still means that the post was counted.
    return before ? ERROR_ALREADY_POSTED : NO_ERROR;
}

APIRET DosResetEventSem(HEV hev, PULONG count) {
    if (!count) return ERROR_INVALID_PARAMETER;
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    EventSem* s = usable(m->eventSems, kHandleEvent, hev);
    if (!s) return ERROR_INVALID_HANDLE;
    *count = s->postCount.exchange(0);
    // A reset wakes nobody, as it gives no sleeper an answer.
    s->deathsSeen = s->deaths.load();
    return *count ? NO_ERROR : ERROR_ALREADY_RESET;
}

APIRET DosQueryEventSem(HEV hev, PULONG count) {
    if (!count) return ERROR_INVALID_PARAMETER;
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    EventSem* s = usable(m->eventSems, kHandleEvent, hev);
    if (!s) return ERROR_INVALID_HANDLE;
    *count = s->postCount.load();
    return NO_ERROR;
}

APIRET DosWaitEventSem(HEV hev, ULONG timeoutMs) {
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    auto look = [&](bool again) -> ObjectLook<EventSem> {
        // After a sleep the semaphore may have been closed under us; its count went with it.
        EventSem* s = again ? lookup(m->eventSems, kHandleEvent, hev)
                            : usable(m->eventSems, kHandleEvent, hev);
        // The look after a sleep goes by lookup because this process may have closed its last open
        // while another keeps the semaphore. With usable the object would seem gone, and this
        // thread's count in waiters would never be given back.
        if (!s) return {nullptr, ERROR_INVALID_HANDLE};
        // The post is not used up, so every waiter that looks before the reset gets through. It is
        // asked before deaths, so a post that did arrive wins.
        if (s->postCount.load() > 0) return {s, NO_ERROR};
        // A process that had the semaphore open died since it was last posted or reset: the
        // post this wait hopes for may never come.
        if (s->deaths.load() != s->deathsSeen) return {s, ERROR_SEM_OWNER_DIED};
        return {s, kKeepWaiting};
    };
    return waitOnObject(&EventSem::waiters, Deadline::after(timeoutMs), look);
}

// ---- Mutex semaphores -------------------------------------------------------------------------

APIRET DosCreateMutexSem(PCSZ name, PHMTX phmtx, ULONG attr, BOOL owned) {
    if (!phmtx) return ERROR_INVALID_PARAMETER;
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    MutexSem* x = nullptr;
    if (APIRET rc = create(m->mutexSems, kHandleMutex, name, attr, phmtx, &x)) return rc;
    x->owner.store(owned ? selfOwner() : 0);
    x->requestCount = owned ? 1 : 0;
    x->ownerDied.store(0);
    bumpAndWake(x->seq);
    return NO_ERROR;
}

APIRET DosOpenMutexSem(PCSZ name, PHMTX phmtx) {
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    return open(m->mutexSems, kHandleMutex, name, phmtx);
}

APIRET DosCloseMutexSem(HMTX hmtx) {
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    MutexSem* x = usable(m->mutexSems, kHandleMutex, hmtx);
    if (!x) return ERROR_INVALID_HANDLE;
    // The owning thread can never close the mutex it holds. Another thread can while it is held,
    // as long as that is not the last open.
    if (x->owner.load() == selfOwner() || (totalOpens(x->h) <= 1 && x->owner.load() != 0))
        return ERROR_SEM_BUSY;
    int self = selfSlot();
    if (x->h.opens[self]) x->h.opens[self]--;
    if (totalOpens(x->h) == 0) {
        x->h.live = 0;
        bumpAndWake(x->seq);
    }
    return NO_ERROR;
}

APIRET DosRequestMutexSem(HMTX hmtx, ULONG timeoutMs) {
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    const uint64_t me = selfOwner();
    auto look = [&](bool) -> ObjectLook<MutexSem> {
        MutexSem* x = usable(m->mutexSems, kHandleMutex, hmtx);
        if (!x) return {nullptr, ERROR_INVALID_HANDLE};
        const uint64_t owner = x->owner.load();
        // The owner may ask again without blocking, but must release as many times: three requests
        // need three releases.
        if (owner == me) {
            x->requestCount++;
            return {x, NO_ERROR};
        }
        if (owner != 0) return {x, kKeepWaiting};
        x->owner.store(me);
        x->requestCount = 1;
        // ERROR_SEM_OWNER_DIED comes with ownership: the caller holds the mutex and must release
        // it. The exchange clears the mark, so the next owner is not told again.
        return {x, x->ownerDied.exchange(0) ? ERROR_SEM_OWNER_DIED : NO_ERROR};
    };
    // Every release bumps seq, so the waiters need not be counted.
    return waitOnObject<MutexSem>(nullptr, Deadline::after(timeoutMs), look);
}

APIRET DosReleaseMutexSem(HMTX hmtx) {
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    DeferredWake wake;
    MachineLock lock;
    MutexSem* x = usable(m->mutexSems, kHandleMutex, hmtx);
    if (!x) return ERROR_INVALID_HANDLE;
    // Ownership is by thread, so another thread of the same process is refused too.
    if (x->owner.load() != selfOwner()) return ERROR_NOT_OWNER;
    if (--x->requestCount == 0) {
        x->owner.store(0);
        // Bumped without asking for waiters, because DosRequestMutexSem does not count them.
        wake.bump(x->seq);
    }
    return NO_ERROR;
}

}  // extern "C"
