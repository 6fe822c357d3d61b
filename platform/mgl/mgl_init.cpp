// MGL_init and MGL_exit (the session's display taken and given back), results and their texts.
#include <platform/machine.h>
#include <platform/mgl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "internal/machine.h"
#include "mgl_state.h"

namespace platform::mgl {
namespace {

std::atomic<int>& lastResult() {
    static std::atomic<int> result{grNoInit};
    return result;
}

bool processAlive(uint32_t pid) {
    return pid && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

void setResult(int result) {
    lastResult().store(result);
}

State& state() {
    static State* s = new State;  // never destroyed: MGL's thread may still run during exit
    return *s;
}

}  // namespace platform::mgl

using namespace platform;
using namespace platform::mgl;

extern "C" {

int MGL_init(const char*, const char*) {
    State& st = state();
    std::lock_guard guard(st.lock);
    if (st.initCount > 0) {
        // Each MGL_init is matched by an MGL_exit; the display stays until the last one.
        ++st.initCount;
        return setResult(grOK), 1;
    }
    MachineSegment* m = machine();
    if (!m) return fail(grNoInit, 0);
    const ULONG session = currentSession();
    if (session == 0) return fail(grNotDetected, 0);
    {
        MachineLock lock;
        FullScreenSession& fs = m->fullScreen.sessions[session];
        const uint32_t self = static_cast<uint32_t>(getpid());
        if (fs.mglPid && fs.mglPid != self && processAlive(fs.mglPid))
            return fail(grAlreadyInit, 0);
        fs.mglPid = self;
    }
    st.session = session;
    st.initCount = 1;
    startSwitchWatcher(session);
    return setResult(grOK), 1;
}

void MGL_exit(void) {
    State& st = state();
    {
        std::lock_guard guard(st.lock);
        if (st.initCount == 0 || --st.initCount > 0) return;
        dropDisplay();
        if (MachineSegment* m = machine()) {
            MachineLock lock;
            FullScreenSession& fs = m->fullScreen.sessions[st.session];
            if (fs.mglPid == static_cast<uint32_t>(getpid())) fs.mglPid = 0;
        }
        st.callback.store(nullptr);
    }
    stopSwitchWatcher();
    setResult(grOK);
}

int MGL_result(void) {
    return lastResult().load();
}

const char* MGL_errorMsg(int err) {
    switch (err) {
        case grOK:
            return "No error";
        case grNoInit:
            return "MGL has not been initialised";
        case grNotDetected:
            return "No full-screen display: this process does not run in a full-screen session";
        case grBadMode:
            return "No such graphics mode";
        case grNoModeSupport:
            return "The graphics mode is listed but the display cannot set it";
        case grNoMem:
            return "Not enough memory for the display surface or device context";
        case grInvalidDC:
            return "Not a valid device context";
        case grBadFormat:
            return "The context's size, depth, pixel format or bytes per line do not add up, or "
                   "the blit cannot convert between the two formats";
        case grAlreadyInit:
            return "Another process already holds this session's display";
        case grDisplayInUse:
            return "This session already has a display device context";
        default:
            return "Unknown MGL error";
    }
}

void MGL_fatalError(const char* msg) {
    std::fprintf(stderr, "MGL fatal error: %s\n", msg ? msg : "(no message)");
    std::fflush(stderr);
}

void MGL_checkIdentityPalette(int) {
    // Palettes here are realised exactly as given: there is no system palette to keep an
    // identity with, so the check has nothing to do either way.
}

}  // extern "C"
