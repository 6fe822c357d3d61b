// The library's one client session: the record the client reads, its callbacks, the viewport,
// the session's locks and flags, and the debug log. Internal to the library.
#pragma once

#include <platform/os2def.h>

#include <atomic>
#include <cstdint>

#include "zentravo.h"

namespace zentravo {

extern ClientState mglclient;
extern ClientEvents mglevents;

// The viewport: an inclusive rectangle of the frame buffer, row 0 at the top, and the window's
// size relative to it, in thousandths.
struct ViewportState {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t xScale = 1000, yScale = 1000;
};
extern ViewportState viewportState;

// The session's locks: machine mutex handles, 0 while not created.
struct SessionLocks {
    // Guards regions, the visible rectangles, the DIVE set-up and every blit.
    HMTX offsetMaps = 0;
    // Makes window/full-screen switching exclusive (created by the server start).
    HMTX modeSwitch = 0;
    // One synchronous server request at a time (created by the server start).
    HMTX serverRequest = 0;
};
extern SessionLocks sessionLocks;

// The session's flags, 0 or 1, each read and written whole.
struct SessionFlags {
    uint8_t serverUp = 0;       // the server has been started and the link is up
    uint8_t windowClosing = 0;  // the window is being closed
};
extern SessionFlags sessionFlags;

// Whole-word access to words that several threads share (record fields and the structs above).
template <typename T>
T sharedLoad(T& word) {
    return std::atomic_ref<T>(word).load();
}
template <typename T, typename V>
void sharedStore(T& word, V value) {
    std::atomic_ref<T>(word).store(static_cast<T>(value));
}

// Calls the client's inputEvent callback, if it has one.
inline void callInputEvent(int32_t kind, int32_t a, int32_t b) {
    if (auto* event = sharedLoad(mglevents.inputEvent)) event(kind, a, b);
}

// The debug log "kvc_debug.log": opened (emptied) in the current directory by kvcLogOpen, one
// formatted print and a flush per line, nothing written while closed.
bool kvcLogOpen();
void kvcLogClose();
void kvcLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same without the flush, for the few lines that are not flushed.
void kvcLogNoFlush(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zentravo
