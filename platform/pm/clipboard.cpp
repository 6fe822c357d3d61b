// The machine's clipboard: one bitmap, kept in the shared arena and held there by the machine
// (not by the process that made it), so it outlives that process and any process can read it.
#include <platform/clipboard_image.h>
#include <platform/pm.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal/gpi_bitmaps.h"
#include "internal/machine.h"
#include "internal/pm_state.h"
#include "internal/wait.h"

namespace platform {
namespace {

uint32_t selfThread() {
    return static_cast<uint32_t>(gettid());
}

bool openHere(const ClipboardState& c) {
    return c.openerPid == static_cast<uint32_t>(getpid()) && c.openerThread == selfThread();
}

bool processGone(uint32_t pid) {
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Lets the clipboard's bitmap go (freed once no reader still maps it); the lock is held.
void dropBitmap(MachineSegment& m, DeferredWake& wake) {
    ClipboardState& c = m.display.clipboard;
    if (!c.bitmap) return;
    arenaSetHeld(m, c.bitmap, false);
    c.bitmap = 0;
    wake.bump(c.seq);
}

// Runs change on the clipboard when this thread has it open; else the error, and FALSE.
template <typename Change>
BOOL whileOpen(Change change) {
    MachineSegment* m = machine();
    if (!m) return pm::fail(PMERR_CLIPBRD_NOT_OPEN, FALSE);
    DeferredWake wake;
    MachineLock lock;
    ClipboardState& c = m->display.clipboard;
    if (!openHere(c)) return pm::fail(PMERR_CLIPBRD_NOT_OPEN, FALSE);
    return change(*m, c, wake);
}

// Copies the bitmap block's rows, bottom-up blue-green-red, into top-down red-green-blue.
void copyRows(const BitmapBlock& b, const uint8_t* pixels, ClipboardImage* out) {
    out->width = b.width;
    out->height = b.height;
    out->rgb.resize(size_t{b.width} * b.height * 3);
    for (uint32_t y = 0; y < b.height; ++y) {
        const uint8_t* src = pixels + size_t{b.height - 1 - y} * b.rowBytes;
        uint8_t* dst = out->rgb.data() + size_t{y} * b.width * 3;
        for (uint32_t x = 0; x < b.width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
}

}  // namespace

bool readClipboardImage(ClipboardImage* out) {
    MachineSegment* m = machine();
    if (!m || !out) return false;
    MachineLock lock;
    const uint32_t address = m->display.clipboard.bitmap;
    if (!address) return false;
    // The block is mapped here only while it is copied, under the lock, so it cannot go away
    // meanwhile and this process keeps no access to it afterwards.
    bool found = false;
    const bool had = arenaSetAccess(*m, address, true, &found);
    if (!found) return false;
    auto* block = reinterpret_cast<BitmapBlock*>(static_cast<uintptr_t>(address));
    const bool valid = block->magic == kBitmapMagic;
    if (valid) copyRows(*block, bitmapPixels(block), out);
    if (!had) arenaSetAccess(*m, address, false, &found);
    return valid;
}

uint32_t clipboardSerial() {
    MachineSegment* m = machine();
    return m ? m->display.clipboard.seq.load() : 0;
}

bool waitClipboardChange(uint32_t seen, uint32_t timeoutMs) {
    MachineSegment* m = machine();
    if (!m) return false;
    return waitForWord(m->display.clipboard.seq, Deadline::after(timeoutMs),
                       [seen](uint32_t now) { return now != seen; }) == NO_ERROR;
}

}  // namespace platform

using namespace platform;

extern "C" {

BOOL WinOpenClipbrd(HAB) {
    MachineSegment* m = machine();
    if (!m) return pm::fail(PMERR_CLIPBRD_BUSY, FALSE);
    MachineLock lock;
    ClipboardState& c = m->display.clipboard;
    if (c.openerPid && !openHere(c) && !processGone(c.openerPid))
        return pm::fail(PMERR_CLIPBRD_BUSY, FALSE);
    c.openerPid = static_cast<uint32_t>(getpid());
    c.openerThread = selfThread();
    return TRUE;
}

BOOL WinCloseClipbrd(HAB) {
    return whileOpen([](MachineSegment&, ClipboardState& c, DeferredWake&) -> BOOL {
        c.openerPid = 0;
        c.openerThread = 0;
        return TRUE;
    });
}

BOOL WinEmptyClipbrd(HAB) {
    return whileOpen([](MachineSegment& m, ClipboardState&, DeferredWake& wake) -> BOOL {
        dropBitmap(m, wake);
        return TRUE;
    });
}

BOOL WinSetClipbrdOwner(HAB, HWND hwnd) {
    return whileOpen([hwnd](MachineSegment&, ClipboardState& c, DeferredWake&) -> BOOL {
        c.owner = hwnd;
        return TRUE;
    });
}

HWND WinQueryClipbrdOwner(HAB) {
    MachineSegment* m = machine();
    if (!m) return NULLHANDLE;
    MachineLock lock;
    return m->display.clipboard.owner;
}

BOOL WinSetClipbrdData(HAB, ULONG data, ULONG format, ULONG formatInfo) {
    if (format != CF_BITMAP || formatInfo != CFI_HANDLE)
        return pm::fail(PMERR_INV_CLIPBRD_FORMAT, FALSE);
    return whileOpen([data](MachineSegment& m, ClipboardState& c, DeferredWake& wake) -> BOOL {
        if (!gpi::giveUpBitmap(data)) return pm::fail(PMERR_INV_HBITMAP, FALSE);
        dropBitmap(m, wake);
        // Held by the machine from now on; the process that made it lets go of its access.
        bool found = false;
        arenaSetHeld(m, data, true);
        arenaSetAccess(m, data, false, &found);
        c.bitmap = data;
        wake.bump(c.seq);
        return TRUE;
    });
}

ULONG WinQueryClipbrdData(HAB, ULONG format) {
    if (format != CF_BITMAP) return pm::fail(PMERR_INV_CLIPBRD_FORMAT, ULONG{0});
    MachineSegment* m = machine();
    if (!m) return 0;
    MachineLock lock;
    const ClipboardState& c = m->display.clipboard;
    if (!openHere(c)) return pm::fail(PMERR_CLIPBRD_NOT_OPEN, ULONG{0});
    return c.bitmap;
}

}  // extern "C"
