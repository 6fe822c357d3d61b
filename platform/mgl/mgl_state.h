// The MGL state of this process: whether MGL_init holds the session's display, the last result,
// the suspend callback and the device contexts. Device contexts live in a pool in the arena, so
// that a context's address fits the 32-bit fields that carry it between processes.
#pragma once

#include <platform/mgl.h>
#include <platform/os2def.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "mgl_blit.h"

struct MGLDC {
    uint32_t magic;    // kLiveDc while the context exists
    uint32_t display;  // 1: a mode's surface (the session's screen); 0: a caller's buffer
    uint8_t* pixels;
    uint32_t width, height, pitchBytes;
    ULONG fourcc;
    uint32_t entries[256];   // palette entries set, 0x00RRGGBB
    uint32_t realised[256];  // palette entries realised (what an 8-bit source is shown with)
};

namespace platform::mgl {

inline constexpr uint32_t kLiveDc = 0x4D474C44;  // "MGLD"
inline constexpr int kMaxDcs = 128;

// Records the result of the call that is ending; returns `ok` for convenience.
void setResult(int result);
template <typename T>
T fail(int result, T value) {
    setResult(result);
    return value;
}

// The process's MGL: set up by MGL_init.
struct State {
    std::mutex lock;  // everything below, and the pool's contexts
    int initCount = 0;
    ULONG session = 0;
    MGLDC* displayDc = nullptr;
    MGLDC* pool = nullptr;  // kMaxDcs contexts in the arena
    std::atomic<MGL_suspend_cb_t> callback{nullptr};
};
State& state();

// The live context at dc, or null; the state lock is held.
MGLDC* liveDc(MGLDC* dc);
// A free context of the pool (zeroed), or null; the state lock is held.
MGLDC* newDc();
// The context as a buffer for the blitter.
PixelBuffer bufferOf(const MGLDC& dc);

// Publishes or withdraws the display context's surface as the session's screen; the state lock
// is held.
void publishDisplay(const MGLDC& dc);
void withdrawDisplay(const MGLDC& dc);
// Frees the display context (its surface and the session's screen); the state lock is held.
void dropDisplay();
// Tells whoever shows the screen that the session's screen changed, inside `d` (a blit's
// destination rectangle, clipped to the context when drawn) or all of it.
void screenChanged(const Rect& d);
void screenChanged();

// The thread that calls the suspend callback when the session leaves or regains the front.
void startSwitchWatcher(ULONG session);
void stopSwitchWatcher();

}  // namespace platform::mgl
