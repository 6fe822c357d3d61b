// MGL: the graphics library that a full-screen session draws with. A process that calls MGL_init
// takes the screen of its session; a display context over one of the machine's full-screen modes
// becomes that session's screen surface, and custom contexts wrap a caller's own pixel buffer so
// that blits can convert and scale from it to the display. Input reaches the session as MGL
// events (EVT_getNext), and a suspend callback says when the session leaves and regains the front.
#pragma once

#include <platform/export.h>
#include <platform/os2def.h>

#include <cstdint>

extern "C" {

// A device context: a display (a mode's surface) or a custom one over a caller's buffer.
struct MGLDC;

// MGL's pixel-format record (12 bytes): for red, green, blue and reserved in turn, the channel's
// mask (after the shift), its bit position in the pixel and its adjustment (bits dropped from 8).
struct pixel_format_t {
    uint8_t redMask, redPos, redAdjust;
    uint8_t greenMask, greenPos, greenAdjust;
    uint8_t blueMask, bluePos, blueAdjust;
    uint8_t rsvdMask, rsvdPos, rsvdAdjust;
};
static_assert(sizeof(pixel_format_t) == 12);

// MGL's event record. The server reads the kind at offset 4, the position at 12 and 16 and the
// message word at 28.
struct event_t {
    uint32_t which;      // 0 (MGL's window id; one screen here)
    uint32_t what;       // EVT_* kind
    uint32_t when;       // millisecond counter at the event
    int32_t where_x;     // pointer column on the mode
    int32_t where_y;     // pointer row on the mode
    int32_t relative_x;  // motion since the last mouse event
    int32_t relative_y;
    uint32_t message;    // mouse: EVT_*BMASK bits; keys: scan code in bits 8-15, ASCII in 0-7
    uint32_t modifiers;  // shift state (EVT_*SHIFT and friends), 0 where unknown
};
static_assert(sizeof(event_t) == 36);

// Event kinds.
inline constexpr uint32_t EVT_NULLEVT = 0x00;
inline constexpr uint32_t EVT_KEYDOWN = 0x01;
inline constexpr uint32_t EVT_KEYREPEAT = 0x02;
inline constexpr uint32_t EVT_KEYUP = 0x04;
inline constexpr uint32_t EVT_MOUSEDOWN = 0x08;
inline constexpr uint32_t EVT_MOUSEUP = 0x20;
inline constexpr uint32_t EVT_MOUSEMOVE = 0x40;
inline constexpr uint32_t EVT_EVERYEVT = 0x7FFFFFFF;

// Mouse buttons in the message word of a mouse event.
inline constexpr uint32_t EVT_LEFTBMASK = 0x01;
inline constexpr uint32_t EVT_RIGHTBMASK = 0x02;
inline constexpr uint32_t EVT_MIDDLEBMASK = 0x04;

// The key's scan code (the library's MGL key numbering, 1 = Esc) in a key event's message word.
inline constexpr uint32_t EVT_scanCode(uint32_t message) {
    return (message >> 8) & 0xFF;
}

// Result codes (MGL_result).
enum MGL_errorType : int {
    grOK = 0,
    grNoInit = -1,         // MGL_init has not been called, or failed
    grNotDetected = -2,    // no full-screen display for this process's session
    grBadMode = -3,        // no such mode number
    grNoModeSupport = -4,  // the mode is listed but cannot be set
    grNoMem = -5,          // the mode's surface or a context could not be allocated
    grInvalidDC = -6,      // not a live device context
    grBadFormat = -7,      // a custom context's depth, pixel format or pitch does not add up
    grAlreadyInit = -8,    // another session's MGL already holds the display
    grDisplayInUse = -9,   // this session already has a display device context
};

// Mixes: MGL_REPLACE_MODE (12) is the plain copy of the source, the only one blits take.
inline constexpr int MGL_REPLACE_MODE = 12;

// The suspend callback: flags MGL_REACTIVATE (2) when the session is back in front, anything
// else when it has left. Called on a thread of MGL's own.
inline constexpr int MGL_DEACTIVATE = 1;
inline constexpr int MGL_REACTIVATE = 2;
using MGL_suspend_cb_t = int (*)(MGLDC* dc, int flags);

PLATFORM_API int MGL_init(const char* mglPath, const char* server);  // nonzero: ready
PLATFORM_API void MGL_exit(void);
PLATFORM_API int MGL_result(void);
PLATFORM_API const char* MGL_errorMsg(int err);
// Reports a fatal error (stderr and the machine's log) and returns, so the caller can answer
// whoever waits on it before it ends.
PLATFORM_API void MGL_fatalError(const char* msg);
PLATFORM_API void MGL_checkIdentityPalette(int enable);

// Mode numbers count the machine's PLATFORM_FS_MODES in order, then the custom modes.
PLATFORM_API int MGL_addCustomMode(int xRes, int yRes,
                                   int bitsPerPixel);  // nonzero: added or already there
PLATFORM_API int MGL_findMode(int xRes, int yRes, int bitsPerPixel);  // -1: none

PLATFORM_API MGLDC* MGL_createDisplayDC(int mode, int numBuffers, int refreshRate);
// A context over the caller's buffer; pf may be null for 8 bits. The context remembers surface.
PLATFORM_API MGLDC* MGL_createCustomDC(int xRes, int yRes, int bitsPerPixel, pixel_format_t* pf,
                                       int bytesPerLine, void* surface, ULONG hbm);
PLATFORM_API int MGL_destroyDC(MGLDC* dc);    // nonzero: destroyed
PLATFORM_API void* MGL_surfaceOf(MGLDC* dc);  // the buffer or mode surface the context draws on
PLATFORM_API int MGL_sizex(MGLDC* dc);        // width - 1, as MGL counts
PLATFORM_API int MGL_sizey(MGLDC* dc);        // height - 1

// Copies src's rectangle (right and bottom exclusive) to dst at (dstLeft, dstTop), converting
// the pixel format; clipped to both contexts.
PLATFORM_API void MGL_bitBltCoord(MGLDC* dst, MGLDC* src, int left, int top, int right, int bottom,
                                  int dstLeft, int dstTop, int op);
// The same, scaled (nearest) to the destination rectangle.
PLATFORM_API void MGL_stretchBltCoord(MGLDC* dst, MGLDC* src, int left, int top, int right,
                                      int bottom, int dstLeft, int dstTop, int dstRight,
                                      int dstBottom, int op);

PLATFORM_API void MGL_setPaletteEntry(MGLDC* dc, int entry, uint8_t red, uint8_t green,
                                      uint8_t blue);
PLATFORM_API void MGL_realizePalette(MGLDC* dc, int numColors, int startIndex, int waitVRT);

PLATFORM_API int EVT_getNext(event_t* evt, uint32_t mask);  // nonzero: an event was taken out
PLATFORM_API void EVT_setMousePos(int x, int y);

PLATFORM_API void MGL_setSuspendAppCallback(MGL_suspend_cb_t cb);

}  // extern "C"
