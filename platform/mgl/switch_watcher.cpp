// MGL's own thread: it sleeps on the machine's foreground counter and calls the suspend
// callback when this session leaves the front (MGL_DEACTIVATE) and when it comes back
// (MGL_REACTIVATE). Calls come one at a time, in the order of the switches.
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
    std::thread thread;
    std::atomic<bool> stop{false};
};
Watcher& watcher() {
    static Watcher* w = new Watcher;  // never destroyed: the thread may outlive statics
    return *w;
}

void run(ULONG session) {
    Watcher& w = watcher();
    ULONG seq = 0, front = 0;
    waitForegroundChange(&seq, &front, 0);
    bool inFront = front == session;
    while (!w.stop.load()) {
        if (waitForegroundChange(&seq, &front, SEM_INDEFINITE_WAIT) != NO_ERROR) break;
        if (w.stop.load()) break;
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
    if (w.thread.joinable()) return;
    w.stop.store(false);
    w.thread = std::thread(run, session);
}

void stopSwitchWatcher() {
    Watcher& w = watcher();
    std::lock_guard guard(w.lock);
    if (!w.thread.joinable()) return;
    w.stop.store(true);
    // Foreground watchers take a bump without a change as "look again"; this one then sees
    // the stop.
    if (MachineSegment* m = machine()) bumpAndWake(m->foregroundSeq);
    if (w.thread.get_id() == std::this_thread::get_id())
        w.thread.detach();  // MGL_exit from inside the callback
    else
        w.thread.join();
}

}  // namespace platform::mgl

using namespace platform::mgl;

extern "C" void MGL_setSuspendAppCallback(MGL_suspend_cb_t cb) {
    state().callback.store(cb);
}
