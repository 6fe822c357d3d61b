// Anchor blocks, the thread's PM state, last errors, and hosting the machine's desktop: the
// first process of a machine that initialises PM owns the desktop until its last anchor block
// ends; any other process is refused.
#include <platform/machine.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "internal/desktop_screen.h"
#include "internal/display_driver.h"
#include "internal/machine.h"
#include "internal/pm_input_router.h"
#include "internal/pm_message_queue.h"
#include "internal/pm_state.h"
#include "internal/pm_window_painting.h"
#include "internal/pm_window_publishing.h"
#include "internal/wait.h"

namespace platform::pm {

State& state() {
    static State* s = new State;  // lives as long as the process: threads may outlive statics
    return *s;
}

ThreadState& threadState() {
    thread_local ThreadState t;
    return t;
}

namespace {

std::atomic<HAB> nextHab{1};

bool processAlive(uint32_t pid) {
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Takes the desktop for this process; false (reason on stderr) when another live process has it.
bool claimDesktop() {
    MachineSegment* m = machine();
    if (!m) return false;
    uint32_t me = static_cast<uint32_t>(getpid());
    std::atomic<uint32_t>& host = m->display.desktopHostPid;
    for (;;) {
        uint32_t current = host.load();
        if (current != 0 && current != me && processAlive(current)) {
            std::fprintf(stderr,
                         "platform: the desktop of machine \"%s\" is hosted by process %u; "
                         "PM runs in one process per machine\n",
                         machineName(), current);
            return false;
        }
        if (host.compare_exchange_weak(current, me)) return true;
    }
}

void releaseDesktop() {
    MachineSegment* m = machine();
    if (!m) return;
    uint32_t me = static_cast<uint32_t>(getpid());
    m->display.desktopHostPid.compare_exchange_strong(me, 0);
    // Whoever waits for input to be routed learns at once that nobody will route it.
    wakeWord(m->display.desktop.inputRouted);
}

// Sets up the desktop window and the pointer; the state lock is held.
void openDesktop(State& s) {
    const ScreenSurface* screen = desktopScreen();
    s.screenCx = screen ? static_cast<LONG>(screen->width) : 1024;
    s.screenCy = screen ? static_cast<LONG>(screen->height) : 768;
    HWND desk = s.newHandle();
    auto w = std::make_unique<Window>();
    w->hwnd = desk;
    w->className = "#32766";
    w->pmDrawn = true;
    w->activates = false;
    s.windows[desk] = std::move(w);
    s.layout = Layout{};
    s.layout.desktop = desk;
    Node& n = s.layout.nodes[desk];
    n.cx = s.screenCx;
    n.cy = s.screenCy;
    n.visible = true;
    s.focus = s.active = s.capture = 0;

    DesktopState& d = machine()->display.desktop;
    if (!d.pointerInitialised.exchange(1)) {
        d.pointerX.store(s.screenCx / 2);
        d.pointerY.store(s.screenCy / 2);
    }
    d.pointerShape.store(SPTR_ARROW);
    d.pointerCaptured.store(0);
    bumpAndWake(d.pointerSeq);
    // Input written while nobody hosted the desktop is stale.
    d.inputRouted.store(d.inputWritten.load());
    wakeWord(d.inputRouted);
    repaintPmWindow(s, desk);
    publishWindows(s);
}

void closeDesktop(State& s) {
    s.windows.clear();
    s.layout = Layout{};
    s.focus = s.active = s.capture = 0;
    s.realised.clear();
    if (MachineSegment* m = machine()) m->display.desktop.pointerCaptured.store(0);
    publishWindows(s);
}

// One anchor block less; the last one gives the desktop up.
void releaseAnchorBlock() {
    State& s = state();
    {
        std::lock_guard guard(s.lock);
        if (--s.anchorBlocks > 0 || !s.host) return;
        closeDesktop(s);
        s.host = false;
        releaseDesktop();
    }
    stopInputRouter();
    displayDriver().stop();
}

}  // namespace

// A thread that ends with its queue or anchor block still open: its windows go and its anchor
// block ends. A thread in its exit can no longer wait on the platform (its thread record is
// gone), and removing windows may wait for other threads' answers, so a helper thread does it.
ThreadState::~ThreadState() {
    std::shared_ptr<MessageQueue> q = std::move(queue);
    queue.reset();
    bool hadAnchorBlock = hab != 0;
    hab = 0;
    if (!q && !hadAnchorBlock) return;
    std::thread([q, hadAnchorBlock] {
        if (q) endQueue(q, false);
        if (hadAnchorBlock) releaseAnchorBlock();
    }).detach();
}

}  // namespace platform::pm

using namespace platform::pm;

extern "C" {

HAB WinInitialize(ULONG) {
    ThreadState& t = threadState();
    if (t.hab) return t.hab;
    State& s = state();
    bool startRouter = false;
    {
        std::lock_guard guard(s.lock);
        if (!s.host) {
            if (!platform::machine()) return fail<HAB>(PMERR_NOT_IN_A_PM_SESSION, 0);
            if (!claimDesktop()) return fail<HAB>(PMERR_DESKTOP_TAKEN, 0);
            s.host = true;
            openDesktop(s);
            startRouter = true;
        }
        ++s.anchorBlocks;
        t.hab = nextHab.fetch_add(1);
    }
    if (startRouter) {
        startInputRouter();
        platform::displayDriver().start();
    }
    return t.hab;
}

BOOL WinTerminate(HAB hab) {
    ThreadState& t = threadState();
    if (!hab || hab != t.hab) return fail<BOOL>(PMERR_INVALID_HAB, FALSE);
    if (t.queue) {
        std::shared_ptr<MessageQueue> q = t.queue;
        endQueue(q, true);
        t.queue.reset();
    }
    t.hab = 0;
    releaseAnchorBlock();
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND hwnd) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Window* w = s.window(hwnd);
    if (!w || !w->queue) return 0;
    return w->queue->hab;
}

ERRORID WinGetLastError(HAB) {
    ThreadState& t = threadState();
    ERRORID e = t.lastError;
    t.lastError = 0;
    return e;
}

}  // extern "C"
