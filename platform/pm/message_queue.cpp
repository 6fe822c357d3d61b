// Per-thread message queues: posting from any thread, sending (a direct call on the window's
// own thread, a wait for the answer from any other), getting, peeking and dispatching.
#include <platform/dos.h>

#include <algorithm>

#include "internal/pm_active_palette.h"
#include "internal/pm_frame_window.h"
#include "internal/pm_message_queue.h"
#include "internal/pm_pointer.h"
#include "internal/pm_state.h"
#include "internal/pm_window_tree.h"
#include "internal/wait.h"

namespace platform::pm {
namespace {

// Gives each thread a queue with two lists, both guarded by the state lock: posted messages, and
// sent ones whose senders are blocked until they are answered. nextMessage serves sent messages
// first, then posted ones, then paint. Whoever adds work bumps the queue's sequence word, and a
// waiter reads that word before its last look for work, so a wakeup cannot be lost. Window
// procedures run through callProc with the lock released. A thread waiting in WinSendMsg keeps
// serving its own sent list, so two threads sending to each other do not deadlock.
constexpr size_t kDefaultCapacity = 4096;

ULONG nowMs() {
    return static_cast<ULONG>(monotonicMs());
}

// A window counts as its own descendant, so a filter on a frame accepts messages for the frame as
// well as for its client.
bool isDescendant(const Layout& layout, HWND hwnd, HWND ancestor) {
    for (const Node* n = layout.find(hwnd); n; n = layout.find(hwnd)) {
        if (hwnd == ancestor) return true;
        hwnd = n->parent;
    }
    return false;
}

bool matches(const State& s, const QMSG& m, HWND filter, ULONG first, ULONG last) {
    if (m.msg == WM_QUIT) return true;  // a filtered loop still ends
    if (first || last) {
        // A range given backwards excludes what lies between its ends: first 10 and last 5 reject
        // 6 to 9 and accept the rest, 5 and 10 included. Both zero means no range.
        if (first <= last ? (m.msg < first || m.msg > last) : (m.msg > last && m.msg < first))
            return false;
    }
    return !filter || isDescendant(s.layout, m.hwnd, s.resolve(filter));
}

// The result must be stored before the answered flag, because the sender reads it as soon as it
// sees the flag. Two words are woken since a sender with a queue sleeps on that queue's sequence
// and one without sleeps on the message's own word.
void answer(SentMessage& sm, MRESULT result) {
    sm.result = result;
    sm.answered.store(true, std::memory_order_seq_cst);
    bumpAndWake(*sm.wake);
    if (sm.replyTo) wakeQueue(*sm.replyTo);
}

void handleSent(const std::shared_ptr<SentMessage>& sm) {
    answer(*sm, callProc(sm->hwnd, sm->msg, sm->mp1, sm->mp2));
}

// Takes the next message of the calling thread's queue (handling sent messages on the way).
// wait: block until one comes. remove: take it off the queue.
BOOL nextMessage(PQMSG out, HWND filter, ULONG first, ULONG last, bool remove, bool wait) {
    std::shared_ptr<MessageQueue> q = threadState().queue;
    if (!q) return fail<BOOL>(PMERR_NO_MSG_QUEUE, FALSE);
    if (!out) return fail<BOOL>(PMERR_PARAMETER_OUT_OF_RANGE, FALSE);
    State& s = state();
    for (;;) {
        // Only a blocking call turns a killed thread into WM_QUIT; a peek goes on as usual.
        if (wait && currentThreadKilled()) {
            *out = QMSG{0, WM_QUIT, nullptr, nullptr, nowMs(), pointerPosition(), 0};
            return FALSE;
        }
        std::shared_ptr<SentMessage> sm;
        uint32_t seq = 0;
        bool posted = false;
        {
            std::lock_guard guard(s.lock);
            // Sent messages ignore the caller's filter, as their senders are blocked until the
            // answer comes.
            if (!q->sent.empty()) {
                sm = q->sent.front();
                q->sent.pop_front();
            } else {
                auto it = std::find_if(q->posted.begin(), q->posted.end(), [&](const QMSG& m) {
                    return matches(s, m, filter, first, last);
                });
                if (it != q->posted.end()) {
                    *out = *it;
                    if (remove) q->posted.erase(it);
                    posted = true;
                } else if (!(first || last) ||
                           matches(s, QMSG{0, WM_PAINT, nullptr, nullptr, 0, {}, 0}, 0, first,
                                   last)) {
                    // Paint comes after every posted message.
                    for (auto& [h, w] : s.windows) {
                        // Paint messages are made up here from windows with a non-empty update
                        // region and are not stored in the queue. Nothing is cleared here, so the
                        // same window is reported again until its update region has been emptied.
                        if (w->queue != q || w->update.empty() || w->destroying) continue;
                        if (filter && !isDescendant(s.layout, h, s.resolve(filter))) continue;
                        *out = QMSG{h, WM_PAINT, nullptr, nullptr, nowMs(), pointerPosition(), 0};
                        return TRUE;
                    }
                }
                // Read under the lock after both lists gave nothing: a message added later bumps
                // the word past this value, and the wait below returns at once.
                seq = q->seq->load(std::memory_order_seq_cst);
            }
        }
        if (posted) {
            // A keystroke taken off the queue may be a frame's system key (frame_window.cpp).
            if (remove) translateFrameKey(*out);
            // WM_QUIT gives FALSE only to a blocking get, which ends the usual loop; a peek
            // reports it with TRUE like any other message.
            return !(wait && out->msg == WM_QUIT);
        }
        if (sm) {
            // The lock is released by now, and the search starts over because the procedure may
            // have posted messages or destroyed windows.
            handleSent(sm);
            continue;
        }
        if (!wait) return FALSE;
        if (waitWord(*q->seq, seq, Deadline{}) == WaitResult::Killed) {
            *out = QMSG{0, WM_QUIT, nullptr, nullptr, nowMs(), pointerPosition(), 0};
            return FALSE;
        }
    }
}

}  // namespace

void wakeQueue(MessageQueue& q) {
    bumpAndWake(*q.seq);
}

// Copies the procedure and handle under the lock and calls after releasing it. Procedures take the
// state lock themselves, as frameProc does through frameInfo, and may destroy the window, so the
// Window pointer must not be used after the block.
MRESULT callProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP proc = nullptr;
    HWND h = 0;
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        Window* w = s.window(hwnd);
        if (!w) return nullptr;
        proc = w->proc;
        h = w->hwnd;
    }
    return proc ? proc(h, msg, mp1, mp2) : nullptr;
}

// The caller holds the state lock. False means either that the window or its queue is gone or that
// the queue is full.
bool postLocked(State& s, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = s.window(hwnd);
    if (!w || !w->queue || !w->queue->alive) return false;
    MessageQueue& q = *w->queue;
    QMSG m{w->hwnd, msg, mp1, mp2, nowMs(), pointerPosition(), 0};
    if (msg == WM_MOUSEMOVE && !q.posted.empty() && q.posted.back().msg == WM_MOUSEMOVE &&
        q.posted.back().hwnd == w->hwnd) {
        // Merging looks at the last entry only, which keeps the order around other input: move,
        // move becomes one message, but move, button, move stays three. It also works when the
        // queue is full, since nothing is added.
        q.posted.back() = m;  // only the latest pointer position matters
    } else {
        if (q.posted.size() >= q.capacity) return false;
        q.posted.push_back(m);
    }
    wakeQueue(q);
    return true;
}

// With notify false the windows go through destroyWindowQuietly instead of WinDestroyWindow. The
// scan restarts after each one, because the lock is dropped for the destruction and the window map
// may have changed.
void endQueue(const std::shared_ptr<MessageQueue>& q, bool notify) {
    State& s = state();
    // Destroy the queue's windows, the top ones of each tree (children go with them).
    for (;;) {
        HWND victim = 0;
        {
            std::lock_guard guard(s.lock);
            for (auto& [h, w] : s.windows) {
                if (w->queue != q || w->destroying) continue;
                const Node* n = s.layout.find(h);
                Window* parent = n ? s.window(n->parent) : nullptr;
                // This window goes when its parent does. A child whose parent belongs to another
                // queue has to be picked itself.
                if (parent && parent->queue == q && !parent->destroying) continue;
                victim = h;
                break;
            }
        }
        if (!victim) break;
        if (notify)
            WinDestroyWindow(victim);
        else
            destroyWindowQuietly(victim);
    }
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
        std::lock_guard guard(s.lock);
        // Clearing alive and taking the sent list happen under one lock, so no other thread can
        // add a message in between that would never be answered.
        q->alive = false;
        pending.swap(q->sent);
        q->posted.clear();
        s.queues.erase(q->hmq);
        forgetRealisedPalettes(s, q->thread);
    }
    // Senders still waiting get a null result instead of blocking forever; this needs no lock.
    for (auto& sm : pending) answer(*sm, nullptr);
}

}  // namespace platform::pm

using namespace platform::pm;
using platform::Deadline;
using platform::WaitResult;

extern "C" {

HMQ WinCreateMsgQueue(HAB hab, LONG cmsg) {
    ThreadState& t = threadState();
    if (!hab || hab != t.hab) return fail<HMQ>(PMERR_INVALID_HAB, 0);
    if (t.queue) return fail<HMQ>(PMERR_MSG_QUEUE_ALREADY_EXISTS, 0);
    State& s = state();
    auto q = std::make_shared<MessageQueue>();
    q->hab = hab;
    q->thread = std::this_thread::get_id();
    // The requested size can only raise the capacity: 100 gives 4096, 10000 gives 10000.
    q->capacity = std::max<size_t>(kDefaultCapacity, cmsg > 0 ? static_cast<size_t>(cmsg) : 0);
    {
        std::lock_guard guard(s.lock);
        q->hmq = s.newHandle();
        s.queues[q->hmq] = q;
    }
    t.queue = q;
    return q->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    ThreadState& t = threadState();
    if (!t.queue || t.queue->hmq != hmq) return fail<BOOL>(PMERR_INVALID_HMQ, FALSE);
    std::shared_ptr<MessageQueue> q = t.queue;
    endQueue(q, true);
    // The thread keeps its queue until endQueue is done, so code that runs while the windows are
    // destroyed still finds it.
    t.queue.reset();
    return TRUE;
}

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast) {
    return nextMessage(pqmsg, hwndFilter, msgFirst, msgLast, true, true);
}

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl) {
    // Even without PM_REMOVE a peek runs the sent messages that are waiting.
    return nextMessage(pqmsg, hwndFilter, msgFirst, msgLast, (fl & PM_REMOVE) != 0, false);
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
    // Messages posted with WinPostQueueMsg carry no window, so they end here unless the caller's
    // loop handles them first.
    if (!pqmsg || !pqmsg->hwnd) return nullptr;
    return callProc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Window* w = s.window(hwnd);
    // Checked here as well as in postLocked so that a dead window and a full queue report
    // different errors.
    if (!w || !w->queue || !w->queue->alive) return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
    if (!postLocked(s, hwnd, msg, mp1, mp2)) return fail<BOOL>(PMERR_QUEUE_FULL, FALSE);
    return TRUE;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.queues.find(hmq);
    if (it == s.queues.end() || !it->second->alive) return fail<BOOL>(PMERR_INVALID_HMQ, FALSE);
    MessageQueue& q = *it->second;
    if (q.posted.size() >= q.capacity) return fail<BOOL>(PMERR_QUEUE_FULL, FALSE);
    q.posted.push_back(QMSG{0, msg, mp1, mp2, nowMs(), pointerPosition(), 0});
    wakeQueue(q);
    return TRUE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    State& s = state();
    ThreadState& t = threadState();
    auto sm = std::make_shared<SentMessage>();
    {
        std::lock_guard guard(s.lock);
        Window* w = s.window(hwnd);
        if (!w) return fail<MRESULT>(PMERR_INVALID_HWND, nullptr);
        if (!w->queue) return nullptr;  // the desktop answers nothing
        if (w->queue->thread != std::this_thread::get_id()) {
            if (!w->queue->alive) return fail<MRESULT>(PMERR_RECEIVER_GONE, nullptr);
            sm->hwnd = w->hwnd;
            sm->msg = msg;
            sm->mp1 = mp1;
            sm->mp2 = mp2;
            sm->replyTo = t.queue;
            // The posted capacity does not limit this list.
            w->queue->sent.push_back(sm);
            wakeQueue(*w->queue);
        } else {
            // An empty pointer marks a window of the calling thread, whose procedure is called
            // directly once the lock is released.
            sm.reset();
        }
    }
    if (!sm) return callProc(hwnd, msg, mp1, mp2);
    // Another thread's window: wait for the answer, handling what is sent to us meanwhile.
    for (;;) {
        if (sm->answered.load(std::memory_order_seq_cst)) break;
        WaitResult r;
        if (t.queue) {
            std::shared_ptr<SentMessage> incoming;
            uint32_t seq;
            {
                std::lock_guard guard(s.lock);
                if (!t.queue->sent.empty()) {
                    incoming = t.queue->sent.front();
                    t.queue->sent.pop_front();
                }
                seq = t.queue->seq->load(std::memory_order_seq_cst);
            }
            if (incoming) {
                handleSent(incoming);
                continue;
            }
            // Looked at again after reading the sequence: an answer that arrives later bumps that
            // word, so the wait cannot sleep through it.
            if (sm->answered.load(std::memory_order_seq_cst)) break;
            r = waitWord(*t.queue->seq, seq, Deadline{});
        } else {
            // Without a queue nobody can send to this thread, so it waits on the message's own
            // word, again read before the last look at the flag.
            uint32_t seen = sm->wake->load(std::memory_order_seq_cst);
            if (sm->answered.load(std::memory_order_seq_cst)) break;
            r = waitWord(*sm->wake, seen, Deadline{});
        }
        // The receiver may still answer later; its shared pointer keeps the message alive after
        // this return.
        if (r == WaitResult::Killed) return fail<MRESULT>(PMERR_RECEIVER_GONE, nullptr);
    }
    return sm->result;
}

}  // extern "C"
