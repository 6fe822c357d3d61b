// Input for full-screen sessions: each session's queue of MGL events in the machine, written by
// whoever delivers a person's input (the presenter, platformctl) and read by the session's
// EVT_getNext. The pointer and the held keys and buttons are kept beside the queue, so that
// repeats, moves and releases come out as MGL reports them.
#include <platform/fullscreen.h>
#include <platform/latency_trace.h>
#include <platform/machine.h>
#include <platform/mgl.h>

#include <algorithm>

#include "internal/machine.h"
#include "internal/wait.h"
#include "mgl_state.h"

namespace platform {
namespace {

// The session's record when its MGL is up; the machine lock is held.
FullScreenSession* target(MachineSegment& m, ULONG session) {
    if (session == 0 || session >= static_cast<ULONG>(kFullScreenSessions)) return nullptr;
    FullScreenSession& fs = m.fullScreen.sessions[session];
    return fs.mglPid && m.sessions[session].state == kSessionRunning ? &fs : nullptr;
}

// Queues one event; the machine lock is held. False when the queue is full.
bool queue(FullScreenSession& fs, uint32_t what, uint32_t message, int32_t dx = 0, int32_t dy = 0) {
    if (fs.inputCount >= kFullScreenInputCapacity) return false;
    FullScreenInputEvent& e = fs.input[(fs.inputHead + fs.inputCount) % kFullScreenInputCapacity];
    e = FullScreenInputEvent{
        what, static_cast<uint32_t>(monotonicMs()), fs.pointerX, fs.pointerY, dx, dy, message, 0};
    ++fs.inputCount;
    fs.inputSeq.fetch_add(1);
    return true;
}

// Runs change on the session's record under the machine lock; false without a target.
template <typename Change>
bool withSession(ULONG session, Change change) {
    MachineSegment* m = machine();
    if (!m) return false;
    bool ok = false;
    {
        MachineLock lock;
        if (FullScreenSession* fs = target(*m, session)) ok = change(*fs);
    }
    if (ok) wakeWord(m->fullScreen.sessions[session].inputSeq);
    return ok;
}

// Moves the pointer to (x, y) kept on the mode, and queues a move when it moved.
bool moveTo(FullScreenSession& fs, int64_t x, int64_t y) {
    const int64_t maxX = fs.width ? fs.width - 1 : INT32_MAX;
    const int64_t maxY = fs.height ? fs.height - 1 : INT32_MAX;
    const auto nx = static_cast<int32_t>(std::clamp<int64_t>(x, 0, maxX));
    const auto ny = static_cast<int32_t>(std::clamp<int64_t>(y, 0, maxY));
    const int32_t dx = nx - fs.pointerX, dy = ny - fs.pointerY;
    if (!dx && !dy) return true;
    fs.pointerX = nx;
    fs.pointerY = ny;
    return queue(fs, EVT_MOUSEMOVE, fs.buttons, dx, dy);
}

uint32_t buttonMask(int button) {
    return button == 1   ? EVT_LEFTBMASK
           : button == 2 ? EVT_RIGHTBMASK
           : button == 3 ? EVT_MIDDLEBMASK
                         : 0;
}

}  // namespace

bool injectFullScreenKey(ULONG session, uint8_t mglKey, bool pressed) {
    if (!mglKey) return false;
    return withSession(session, [&](FullScreenSession& fs) {
        uint8_t& byte = fs.keysDown[mglKey / 8];
        const uint8_t bit = static_cast<uint8_t>(1u << (mglKey % 8));
        const bool held = byte & bit;
        if (!pressed && !held) return true;  // pressed before the session came to the front
        byte = static_cast<uint8_t>(pressed ? byte | bit : byte & ~bit);
        const uint32_t what = !pressed ? EVT_KEYUP : held ? EVT_KEYREPEAT : EVT_KEYDOWN;
        if (!queue(fs, what, uint32_t{mglKey} << 8)) return false;
        if (what == EVT_KEYDOWN) traceLatencyHop(LatencyHop::MachineInputWritten);
        return true;
    });
}

bool injectFullScreenPointerTo(ULONG session, int32_t x, int32_t y) {
    return withSession(session, [&](FullScreenSession& fs) { return moveTo(fs, x, y); });
}

bool injectFullScreenPointerBy(ULONG session, int32_t dx, int32_t dy) {
    return withSession(session, [&](FullScreenSession& fs) {
        return moveTo(fs, int64_t{fs.pointerX} + dx, int64_t{fs.pointerY} + dy);
    });
}

bool injectFullScreenButton(ULONG session, int button, bool pressed) {
    const uint32_t mask = buttonMask(button);
    if (!mask) return false;
    return withSession(session, [&](FullScreenSession& fs) {
        const bool held = fs.buttons & mask;
        if (pressed == held) return true;  // already in that state
        fs.buttons = pressed ? fs.buttons | mask : fs.buttons & ~mask;
        return queue(fs, pressed ? EVT_MOUSEDOWN : EVT_MOUSEUP, mask);
    });
}

uint32_t fullScreenInputWaiting(ULONG session) {
    MachineSegment* m = machine();
    if (!m || session == 0 || session >= static_cast<ULONG>(kFullScreenSessions)) return 0;
    MachineLock lock;
    return m->fullScreen.sessions[session].inputCount;
}

bool fullScreenPointer(ULONG session, int32_t* x, int32_t* y) {
    MachineSegment* m = machine();
    if (!m || !x || !y) return false;
    MachineLock lock;
    FullScreenSession* fs = target(*m, session);
    if (!fs) return false;
    *x = fs->pointerX;
    *y = fs->pointerY;
    return true;
}

}  // namespace platform

using namespace platform;

extern "C" {

int EVT_getNext(event_t* evt, uint32_t mask) {
    mgl::State& st = mgl::state();
    MachineSegment* m = machine();
    if (!evt || !m) return 0;
    ULONG session = 0;
    {
        std::lock_guard guard(st.lock);
        if (st.initCount == 0) return mgl::fail(grNoInit, 0);
        session = st.session;
    }
    MachineLock lock;
    FullScreenSession& fs = m->fullScreen.sessions[session];
    // The oldest event of a kind asked for; the others keep their places.
    for (uint32_t i = 0; i < fs.inputCount; ++i) {
        const uint32_t at = (fs.inputHead + i) % kFullScreenInputCapacity;
        const FullScreenInputEvent e = fs.input[at];
        if (!(e.what & mask)) continue;
        for (uint32_t k = i; k > 0; --k)
            fs.input[(fs.inputHead + k) % kFullScreenInputCapacity] =
                fs.input[(fs.inputHead + k - 1) % kFullScreenInputCapacity];
        fs.inputHead = (fs.inputHead + 1) % kFullScreenInputCapacity;
        --fs.inputCount;
        *evt = event_t{0, e.what, e.when, e.x, e.y, e.dx, e.dy, e.message, e.modifiers};
        return 1;
    }
    return 0;
}

void EVT_setMousePos(int x, int y) {
    mgl::State& st = mgl::state();
    MachineSegment* m = machine();
    ULONG session = 0;
    {
        std::lock_guard guard(st.lock);
        if (st.initCount == 0 || !m) return mgl::setResult(grNoInit);
        session = st.session;
    }
    MachineLock lock;
    FullScreenSession& fs = m->fullScreen.sessions[session];
    // Placed without an event, as MGL does; kept on the mode.
    const int64_t maxX = fs.width ? fs.width - 1 : INT32_MAX;
    const int64_t maxY = fs.height ? fs.height - 1 : INT32_MAX;
    fs.pointerX = static_cast<int32_t>(std::clamp<int64_t>(x, 0, maxX));
    fs.pointerY = static_cast<int32_t>(std::clamp<int64_t>(y, 0, maxY));
    mgl::setResult(grOK);
}

}  // extern "C"

namespace platform {

bool fullScreenSessionActive(ULONG session) {
    MachineSegment* m = machine();
    if (!m) return false;
    MachineLock lock;
    return target(*m, session) != nullptr;
}

}  // namespace platform
