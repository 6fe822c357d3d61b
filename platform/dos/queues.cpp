// Named queues: one reading process (the creator), any number of writers on the machine.
#include <platform/dos.h>
#include <unistd.h>

#include <cstring>

#include "internal/machine.h"
#include "internal/wait.h"
#include "object_wait.h"
#include "semaphores.h"

namespace platform {
namespace {

// Keeps named queues in a fixed table of the machine segment, each a ring of elements described by
// head and count and guarded by the machine lock. A handle carries a place in the table and a
// generation, and lookup resolves it under the lock. Writers put an element where the queue's
// order wants it, so the reader just takes the one at head, sleeping in waitOnObject while there
// is none. Closing ends the queue for everybody and bumps seq, so sleeping readers look again and
// get an error.
constexpr char kQueuePrefix[] = "\\QUEUES\\";

// The generation tells a queue from an earlier one in the same place, so a handle kept after the
// close finds nothing. The pointer may be used only while the machine lock is held.
Queue* lookup(MachineSegment& m, HQUEUE hq) {
    if (handleKind(hq) != kHandleQueue) return nullptr;
    uint32_t i = handleIndex(hq);
    if (i >= static_cast<uint32_t>(kMaxQueues)) return nullptr;
    Queue& q = m.queues[i];
    if (!q.h.live || q.h.generation != handleGeneration(hq)) return nullptr;
    return &q;
}

APIRET checkName(PCSZ name) {
    if (!name) return ERROR_INVALID_NAME;
    if (strncasecmp(name, kQueuePrefix, sizeof kQueuePrefix - 1) != 0) return ERROR_INVALID_NAME;
    size_t n = strnlen(name, kObjectNameMax);
    if (n == sizeof kQueuePrefix - 1 || n >= kObjectNameMax) return ERROR_INVALID_NAME;
    return NO_ERROR;
}

// Unread elements go with the queue. The opens of other processes stay as they are, since lookup
// refuses their handles once live is 0.
void closeQueue(Queue& q) {
    q.h.live = 0;
    q.count = 0;
    bumpAndWake(q.seq);
}

}  // namespace

void releaseQueues(MachineSegment& m, int slot) {
    for (Queue& q : m.queues) {
        if (!q.h.live) continue;
        if (q.h.creatorSlot == slot)
            closeQueue(q);
        else
            q.h.opens[slot] = 0;
    }
}

}  // namespace platform

using namespace platform;

extern "C" {

APIRET DosCreateQueue(PHQUEUE phq, ULONG priority, PCSZ name) {
    if (!phq) return ERROR_INVALID_PARAMETER;
    if ((priority & 3) > QUE_PRIORITY) return ERROR_INVALID_PARAMETER;
    if (APIRET rc = checkName(name)) return rc;
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    // A queue of this name whose owner has died is closed now rather than when the death is
    // noticed: the name is free for the next owner at once.
    for (Queue& q : m->queues)
        if (q.h.live && sameName(q.h.name, name) && !reapIfGone(*m, q.h.creatorSlot))
            return ERROR_QUE_DUPLICATE;
    for (int i = 0; i < kMaxQueues; ++i) {
        Queue& q = m->queues[i];
        if (q.h.live) continue;
        q.h = ObjectHeader{};
        q.h.live = 1;
        q.h.generation = nextGeneration(*m);
        q.h.shared = 1;
        q.h.creatorSlot = selfSlot();
        storeName(q.h.name, name);
        q.h.opens[selfSlot()] = 1;
        q.ownerPid = static_cast<uint32_t>(getpid());
        q.order = priority & 3;
        q.head = 0;
        q.count = 0;
        q.notifySem = 0;
        q.readers.store(0);  // readers of a closed queue in this place did not give theirs back
        // seq is bumped, not reset: a reader of an earlier queue in this place, about to sleep on
        // the value it read, must find it changed.
        bumpAndWake(q.seq);
        *phq = makeHandle(kHandleQueue, q.h.generation, static_cast<uint32_t>(i));
        return NO_ERROR;
    }
    return ERROR_QUE_NO_MEMORY;
}

APIRET DosOpenQueue(PPID ppid, PHQUEUE phq, PCSZ name) {
    if (!ppid || !phq) return ERROR_INVALID_PARAMETER;
    if (APIRET rc = checkName(name)) return rc;
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    for (int i = 0; i < kMaxQueues; ++i) {
        Queue& q = m->queues[i];
        if (!q.h.live || !sameName(q.h.name, name)) continue;
        if (reapIfGone(*m, q.h.creatorSlot)) return ERROR_QUE_NAME_NOT_EXIST;
        if (q.h.opens[selfSlot()] < 0xFFFF) q.h.opens[selfSlot()]++;
        *ppid = q.ownerPid;
        *phq = makeHandle(kHandleQueue, q.h.generation, static_cast<uint32_t>(i));
        return NO_ERROR;
    }
    return ERROR_QUE_NAME_NOT_EXIST;
}

// Only the address and length travel, not the bytes, so the reader must be able to reach the
// memory at the same address.
APIRET DosWriteQueue(HQUEUE hq, ULONG request, ULONG cbData, PVOID pbData, ULONG priority) {
    auto data = reinterpret_cast<uintptr_t>(pbData);
    if (data > 0xFFFFFFFFu) return ERROR_INVALID_PARAMETER;  // the data word is 32 bits
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    DeferredWake wake;
    MachineLock lock;
    Queue* q = lookup(*m, hq);
    // A queue whose owner has died is closed now rather than when the death is noticed.
    if (q && reapIfGone(*m, q->h.creatorSlot)) q = lookup(*m, hq);
    if (!q) return ERROR_QUE_INVALID_HANDLE;
    if (q->count >= static_cast<uint32_t>(kQueueCapacity)) return ERROR_QUE_NO_MEMORY;
    QueueElement e{static_cast<uint32_t>(getpid()), request, cbData, static_cast<uint32_t>(data),
                   priority & 15};
    uint32_t slot;
    if (q->order == QUE_LIFO) {
        // Adding the capacity first keeps the step back from going below zero: head 0 moves to the
        // last place, kQueueCapacity - 1.
        q->head = (q->head + kQueueCapacity - 1) % kQueueCapacity;
        slot = q->head;
    } else if (q->order == QUE_PRIORITY) {
        // Higher priorities go first; equal priorities keep their order.
        uint32_t pos = q->count;
        // Walks from the tail, moving lower priorities one place back. With 9, 5, 5, 1 queued, a
        // new 5 moves the 1, stops at the second 5 and lands between them.
        while (pos > 0) {
            uint32_t prev = (q->head + pos - 1) % kQueueCapacity;
            if (q->elements[prev].priority >= e.priority) break;
            q->elements[(q->head + pos) % kQueueCapacity] = q->elements[prev];
            --pos;
        }
        slot = (q->head + pos) % kQueueCapacity;
    } else {
        slot = (q->head + q->count) % kQueueCapacity;
    }
    q->elements[slot] = e;
    q->count++;
    wakeCountedWaiters(q->seq, q->readers, wake);
    // The event stays registered after a post, so later writes post it too. If it has been closed
    // meanwhile, postEventLocked finds nothing and the write still succeeds.
    if (q->notifySem) postEventLocked(*m, q->notifySem, wake);
    return NO_ERROR;
}

APIRET DosReadQueue(HQUEUE hq, PREQUESTDATA request, PULONG cbData, PPVOID pbData, ULONG element,
                    BOOL wait, BYTE* priority, HEV hsem) {
    if (!request || !cbData || !pbData) return ERROR_INVALID_PARAMETER;
    if (element != 0) return ERROR_INVALID_PARAMETER;  // only the first element is read
    if (wait == DCWW_NOWAIT && hsem && !eventHandleUsable(hsem)) return ERROR_INVALID_HANDLE;
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    auto look = [&](bool again) -> ObjectLook<Queue> {
        Queue* q = lookup(*m, hq);
        if (!q) return {nullptr, ERROR_QUE_INVALID_HANDLE};  // after a sleep: closed under us
        // Asked on the first look only: after a sleep the generation shows it is the same queue,
        // and its creator does not change.
        if (!again && q->h.creatorSlot != selfSlot()) return {nullptr, ERROR_QUE_PROC_NOT_OWNED};
        // The element is taken in the same hold of the lock that found it, so of several woken
        // readers just one gets it and the others sleep on.
        if (q->count > 0) {
            QueueElement e = q->elements[q->head];
            q->head = (q->head + 1) % kQueueCapacity;
            q->count--;
            request->pid = e.writerPid;
            request->ulData = e.request;
            *cbData = e.length;
            *pbData = reinterpret_cast<void*>(static_cast<uintptr_t>(e.data));
            if (priority) *priority = static_cast<BYTE>(e.priority);
            return {q, NO_ERROR};
        }
        if (wait == DCWW_NOWAIT) {
            // Registering under the lock that saw the queue empty leaves no gap: the next write
            // comes later and finds the event. Without hsem an earlier registration stays.
            if (hsem) q->notifySem = hsem;
            return {q, ERROR_QUE_EMPTY};
        }
        return {q, kKeepWaiting};
    };
    return waitOnObject(&Queue::readers, Deadline{}, look);
}

APIRET DosQueryQueue(HQUEUE hq, PULONG count) {
    if (!count) return ERROR_INVALID_PARAMETER;
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    Queue* q = lookup(*m, hq);
    if (!q) return ERROR_QUE_INVALID_HANDLE;
    *count = q->count;
    return NO_ERROR;
}

APIRET DosCloseQueue(HQUEUE hq) {
    MachineSegment* m = machine();
    if (!m) return ERROR_PLATFORM_NO_MACHINE;
    MachineLock lock;
    Queue* q = lookup(*m, hq);
    if (!q) return ERROR_QUE_INVALID_HANDLE;
    int self = selfSlot();
    // The creator's close ends the queue at once, however many opens are left; a writer's close
    // gives back one open.
    if (q->h.creatorSlot == self) {
        closeQueue(*q);
    } else {
        if (!q->h.opens[self]) return ERROR_QUE_INVALID_HANDLE;
        q->h.opens[self]--;
    }
    return NO_ERROR;
}

}  // extern "C"
