// MGL's own thread: it sleeps on the machine's foreground counter and calls the suspend
// callback when this session leaves the front (MGL_DEACTIVATE) and when it comes back
// (MGL_REACTIVATE). Calls come one at a time, in the order of the switches. Stopping never
// waits for the thread: a callback may be blocked on a lock that the caller of MGL_exit holds
// (a server takes its mode lock around MGL_exit, and its deactivation takes the same lock), so
// the thread is let go and ends by itself once its generation is over.
#include <platform/dos.h>
#include <platform/machine.h>

#include <thread>

#include "dos/machine.h"
#include "dos/wait.h"
#include "mgl_state.h"

namespace platform::mgl {
namespace {

struct Watcher {
    std::mutex lock;
    bool running = false;
    std::atomic<uint32_t> generation{0};  // a thread runs while the generation is its own
};
Watcher& watcher() {
    static Watcher* w = new Watcher;  // never destroyed: the thread may outlive statics
    return *w;
}

// seq and front are the foreground as it was when MGL started, read on the caller's thread: a
// switch made before this thread first runs is then still seen as a change.
void run(ULONG session, uint32_t generation, ULONG seq, ULONG front) {
    Watcher& w = watcher();
    bool inFront = front == session;
    while (w.generation.load() == generation) {
        if (waitForegroundChange(&seq, &front, SEM_INDEFINITE_WAIT) != NO_ERROR) break;
        if (w.generation.load() != generation) break;
        const bool now = front == session;
        if (now == inFront) continue;
        inFront = now;
        MGL_suspend_cb_t cb = state().callback.load();
        MGLDC* dc = nullptr;
        {
            std::lock_guard guard(state().lock);
            dc = state().displayDc;
        }
        if (cb) cb(dc, now ? MGL_REACTIVATE : MGL_DEACTIVATE);
    }
}

}  // namespace

void startSwitchWatcher(ULONG session) {
    Watcher& w = watcher();
    std::lock_guard guard(w.lock);
    if (w.running) return;
    w.running = true;
    ULONG seq = 0, front = 0;
    waitForegroundChange(&seq, &front, 0);
    std::thread(run, session, w.generation.load(), seq, front).detach();
}

void stopSwitchWatcher() {
    Watcher& w = watcher();
    std::lock_guard guard(w.lock);
    if (!w.running) return;
    w.running = false;
    w.generation.fetch_add(1);
    // Foreground watchers take a bump without a change as "look again"; this one then sees
    // that its generation is over.
    if (MachineSegment* m = machine()) bumpAndWake(m->foregroundSeq);
}

}  // namespace platform::mgl

using namespace platform::mgl;

extern "C" void MGL_setSuspendAppCallback(MGL_suspend_cb_t cb) {
    state().callback.store(cb);
}
