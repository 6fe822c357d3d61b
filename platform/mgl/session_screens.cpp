// The session's screen in the machine: the display context's surface published as the
// session's full-screen surface (with its realised palette), and read back by other processes.
#include <platform/dos.h>
#include <platform/fourcc.h>
#include <platform/fullscreen.h>
#include <platform/machine.h>

#include "internal/machine.h"
#include "internal/screen_changes.h"
#include "internal/wait.h"
#include "mgl_state.h"

namespace platform::mgl {

// Copies the display context's description into the session's record under the machine lock, where
// fullScreenSurface reads it back. A nonzero surfaceAddress is what marks a screen as present, so
// withdrawDisplay clears it. Both then bump surfacesSeq to wake those who wait on it and mark the
// screen changed, after the lock's scope has ended, so that a woken reader can take the lock. A
// reader maps the address before it touches the pixels and releases it afterwards.
void publishDisplay(const MGLDC& dc) {
    MachineSegment* m = machine();
    if (!m) return;
    {
        MachineLock lock;
        FullScreenSession& fs = m->fullScreen.sessions[state().session];
        fs.surfaceAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(dc.pixels));
        fs.width = dc.width;
        fs.height = dc.height;
        fs.pitchBytes = dc.pitchBytes;
        fs.fourcc = dc.fourcc;
        for (int i = 0; i < 256; ++i) fs.palette[i] = dc.realised[i];
        // The pointer stays on the new mode.
        fs.pointerX = std::min<int32_t>(fs.pointerX, static_cast<int32_t>(dc.width) - 1);
        // On a 480-line mode a pointer at y 700 comes back to 479. The lower bound needs no check
        // here, since the input code clamps at 0.
        fs.pointerY = std::min<int32_t>(fs.pointerY, static_cast<int32_t>(dc.height) - 1);
    }
    bumpAndWake(m->fullScreen.surfacesSeq);
    screenChanged();
}

void withdrawDisplay(const MGLDC& dc) {
    MachineSegment* m = machine();
    if (!m) return;
    {
        MachineLock lock;
        FullScreenSession& fs = m->fullScreen.sessions[state().session];
        // When the record already names another surface, that one stays published and nobody is
        // woken.
        if (fs.surfaceAddress != static_cast<uint32_t>(reinterpret_cast<uintptr_t>(dc.pixels)))
            return;
        fs.surfaceAddress = fs.width = fs.height = fs.pitchBytes = fs.fourcc = 0;
    }
    bumpAndWake(m->fullScreen.surfacesSeq);
    screenChanged();
}

void screenChanged(const Rect& d) {
    markScreenChanged(screenArea(d.left, d.top, d.right, d.bottom));
}

void screenChanged() {
    markScreenChanged();
}

}  // namespace platform::mgl

namespace platform {

bool fullScreenSurface(ULONG session, FullScreenSurface* out) {
    MachineSegment* m = machine();
    if (!m || !out || session == 0 || session >= static_cast<ULONG>(kFullScreenSessions))
        return false;
    MachineLock lock;
    const FullScreenSession& fs = m->fullScreen.sessions[session];
    // Address 0 means that no screen is published; *out is then left as it was.
    if (m->sessions[session].state != kSessionRunning || !fs.surfaceAddress) return false;
    out->session = session;
    out->address = fs.surfaceAddress;
    // The same address as a pointer: it can be read only once this process has the memory mapped,
    // see mapFullScreenSurface.
    out->pixels = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(fs.surfaceAddress));
    out->width = fs.width;
    out->height = fs.height;
    out->pitchBytes = fs.pitchBytes;
    out->fourcc = fs.fourcc;
    out->bitsPerPixel = fourccBits(fs.fourcc);
    for (int i = 0; i < 256; ++i) out->palette[i] = fs.palette[i];
    return true;
}

bool mapFullScreenSurface(uint32_t address) {
    // Asks for read access only; address 0 fails without a call to DosGetSharedMem.
    return address && DosGetSharedMem(reinterpret_cast<void*>(static_cast<uintptr_t>(address)),
                                      PAG_READ) == NO_ERROR;
}

void releaseFullScreenSurface(uint32_t address) {
    if (address) DosFreeMem(reinterpret_cast<void*>(static_cast<uintptr_t>(address)));
}

std::atomic<uint32_t>* fullScreenSurfacesCounter() {
    MachineSegment* m = machine();
    return m ? &m->fullScreen.surfacesSeq : nullptr;
}

}  // namespace platform
