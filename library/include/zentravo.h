/* Zentravo: show a program's software-drawn frames in a window or on a full-screen mode.
 *
 * The one public header of the library, usable from C and C++. A client calls KVC_init, draws
 * into the frame buffer whose address it reads from the record that KVC_clientState returns,
 * and posts WM_PRESENT to the client window for each finished frame.
 *
 * Every field of ClientState is one 32-bit word; the record's layout is part of the binary
 * interface. Fields that hold addresses are 32-bit addresses inside the platform's shared
 * arena: KVC_addressToPointer turns one into a pointer (in C++ the fields convert by
 * themselves).
 */
#ifndef ZENTRAVO_H
#define ZENTRAVO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* A 32-bit address of a T inside the shared arena. Plain data: zero is the null address. */
template <typename T>
struct KVC_Address32 {
    uint32_t value;

    T* get() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(value)); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    KVC_Address32& operator=(T* pointer) {
        value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
        return *this;
    }
    explicit operator bool() const { return value != 0; }
};
#define KVC_ADDRESS(T) KVC_Address32<T>
#else
#define KVC_ADDRESS(T) uint32_t
#endif

/* What the library exports: it is built with hidden visibility, and only the functions
 * marked KVC_API are seen from outside it. */
#define KVC_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Turns a 32-bit address from the record into a pointer. */
static inline void* KVC_addressToPointer(uint32_t address) {
    return (void*)(uintptr_t)address;
}

/* Private window messages, numbered from WM_USER (0x1000). */
#define WM_PRESENT 0x1000
#define WM_TOGGLE_FULLSCREEN 0x1001
#define WM_CAPTURE 0x1002
#define WM_RECENTER_POINTER 0x1003
#define WM_SET_SCALE 0x1004

/* Kinds of the inputEvent callback: (kind, a, b). */
#define INPUT_KEY_DOWN 0     /* a: MGL key code */
#define INPUT_KEY_UP 1       /* a: MGL key code */
#define INPUT_MOUSE 2        /* a, b: position, or movement in relative mode */
#define INPUT_BUTTON_DOWN 3  /* a: button 1..3 (window) or bit mask (full screen) */
#define INPUT_BUTTON_UP 4    /* a: as for INPUT_BUTTON_DOWN */
#define INPUT_JOY1_MOVE 5    /* a, b: position values of the first joystick */
#define INPUT_JOY1_BUTTONS 6 /* a: button value of the first joystick */
#define INPUT_JOYN_MOVE 7    /* a, b: position values of every further joystick */
#define INPUT_JOYN_BUTTONS 8 /* a: button value of every further joystick */

/* DIVE's blitter set-up as kept in the record: 17 words. */
typedef struct KVC_BlitSetup {
    uint32_t ulStructLen;
    uint32_t fInvert;
    uint32_t fccSrcColorFormat;
    uint32_t ulSrcWidth;
    uint32_t ulSrcHeight;
    uint32_t ulSrcPosX;
    uint32_t ulSrcPosY;
    uint32_t ulDitherType;
    uint32_t fccDstColorFormat;
    uint32_t ulDstWidth;
    uint32_t ulDstHeight;
    int32_t lDstPosX;
    int32_t lDstPosY;
    int32_t lScreenPosX;
    int32_t lScreenPosY;
    uint32_t ulNumDstRects;
    KVC_ADDRESS(void) pVisDstRects; /* address of the visible rectangles */
} KVC_BlitSetup;

/* The client-state record: 75 words, 300 bytes. Handles and ids are 32-bit, flags 0 or 1. */
typedef struct ClientState {
    uint32_t listenerTid;              /* client listener thread */
    uint32_t serverPid;                /* full-screen server process */
    uint32_t pmTid;                    /* display thread */
    uint32_t timerTid;                 /* timer thread, 0 = none */
    uint32_t serverSession;            /* the server's full-screen session */
    KVC_ADDRESS(void) packet;          /* shared command packet, 4148 bytes */
    uint32_t commandQueue;             /* the server's command queue */
    uint32_t listenerQueue;            /* the client's listener queue */
    uint32_t wakeupSem;                /* posted by the server when a command is done */
    uint32_t tickSem;                  /* wakes the timer thread */
    uint32_t frameSem;                 /* posted by the timer thread when a frame is due */
    uint32_t timingMutex;              /* frame timing lock */
    uint32_t hDive;                    /* DIVE instance, 0 = none */
    uint32_t diveBuffer;               /* DIVE image buffer of the frame buffer, 0 = none */
    uint32_t frameFourcc;              /* pixel format of the frame buffer, 0 = none */
    uint32_t screenBits;               /* bits per pixel of the screen */
    uint32_t screenPitch;              /* one screen scan line, in pixels */
    uint32_t screenHeight;             /* screen height in pixels */
    uint32_t screenFourcc;             /* pixel format of the screen */
    uint32_t formatFlags;              /* pixel-format flags given to KVC_init / KVC_reinit */
    int32_t windowX;                   /* left edge of the client window on the screen */
    int32_t windowY;                   /* top edge of the client window, from the screen's top */
    int32_t windowWidth;               /* client window width */
    int32_t windowHeight;              /* client window height */
    KVC_ADDRESS(uint8_t) screenBuffer; /* screen frame buffer address */
    uint32_t directAccess;             /* the screen buffer can be written directly */
    KVC_BlitSetup blitSetup;           /* DIVE blitter set-up, 17 words */
    uint32_t paletteChanged;           /* the palette changed since it was last applied */
    int32_t fsWidth;                   /* current full-screen mode */
    int32_t fsHeight;
    int32_t fsDepth;
    KVC_ADDRESS(const char) className;   /* window class name */
    KVC_ADDRESS(const char) windowTitle; /* window title */
    uint32_t frameFlags;                 /* frame-decoration flags */
    KVC_ADDRESS(const int32_t) modeList; /* (width, height, depth) triples, width 0 ends */
    uint32_t reselectPending;            /* a mode re-selection is due when full screen is active */
    uint32_t presentSuspended;           /* while set, present and paint requests are ignored */
    uint32_t timerDevice;                /* high-resolution timer device, 0 = timing by sleeping */
    int32_t frameRate;                   /* frames per second; 0 idles the timer, -1 ends it */
    int32_t maxFrameSkip;                /* skipping is allowed while skippedFrames <= this */
    int32_t skippedFrames;               /* frames skipped in a row */
    int32_t framesDue;                   /* frame periods elapsed and not yet used */
    uint32_t hwndKeyboardDlg;            /* keyboard-picture dialog, 0 = none */
    uint32_t hwndKeyDefDlg;              /* key-definition dialog, 0 = none */
    int32_t playingKey;                  /* key whose definition is playing, 0 = none */
    int32_t playStep;                    /* next step of the playing definition */
    int32_t playWait;                    /* frames counted in the current wait step */
    KVC_ADDRESS(void) logFile;           /* the debug log, 0 when closed */
    uint32_t presentReady;               /* presents can be taken */
    uint32_t fullScreenActive;           /* the server's full-screen session is the active one */
    KVC_ADDRESS(uint8_t) frameBuffer;    /* the frame buffer (offset 264) */
    uint32_t presentSem;                 /* client's: posted after each present carried out */
    int32_t frameWidth;                  /* frame width in pixels */
    int32_t frameHeight;                 /* frame height in pixels */
    int32_t frameDepth;                  /* frame bits per pixel: 8, 15, 16, 24 or 32 */
    uint32_t hwndClient;                 /* the client window (offset 284) */
    uint32_t hwndFrame;                  /* the frame window */
    uint32_t stretchFullScreen;          /* client's: stretch a small viewport over the mode */
    uint32_t customModes;                /* ask the server for a custom mode first */
} ClientState;

/* The client's five callbacks; a null slot is not called. */
typedef struct ClientEvents {
    void* (*windowProc)(uint32_t hwnd, uint32_t msg, void* mp1, void* mp2);
    void (*windowOpen)(uint32_t hwndClient);
    void (*inputEvent)(int32_t kind, int32_t a, int32_t b);
    void (*windowClose)(uint32_t hwndClient);
    void (*command)(uint32_t hwndClient, uint32_t commandId);
} ClientEvents;

/* Session. KVC_init: 0 success, 1 unsupported depth, 2 no blit path for the frame format,
 * 4 the session could not start (no frame buffer, display thread or window; the log says
 * which). KVC_reinit: 0, 1 and 2 as KVC_init, 3 DIVE refused the new buffer, 4 no buffer. */
KVC_API int32_t KVC_init(int32_t width, int32_t height, int32_t depth, uint32_t formatFlags,
                         int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ClientEvents* events,
                         const char* className, const char* windowTitle, const int32_t* modeList,
                         uint32_t frameFlags, int32_t customModes, int32_t joystick);
KVC_API int32_t KVC_reinit(int32_t width, int32_t height, int32_t depth, uint32_t formatFlags,
                           int32_t customModes, int32_t joystick);
KVC_API ClientState* KVC_clientState(void);
KVC_API int32_t KVC_shutdown(void);
KVC_API int32_t KVC_waitForShutdown(void);

/* Viewport and palette. */
KVC_API void KVC_setViewPort(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t force);
KVC_API void KVC_setColor(int32_t index, int32_t red, int32_t green, int32_t blue);
KVC_API void KVC_getColor(int32_t index, int32_t* red, int32_t* green, int32_t* blue);

/* Frame timing and pacing. */
KVC_API void KVC_setTimingMode(int32_t mode);
KVC_API void KVC_setFrameRate(int32_t framesPerSecond);
KVC_API void KVC_blockUntilFrameReady(void);
KVC_API int32_t KVC_shouldSkipFrame(void);
KVC_API void KVC_advanceFrame(int32_t skipped);
KVC_API void KVC_setMaxFrameSkip(int32_t maxSkip);
KVC_API void KVC_resetSkipParams(void);

/* Key codes and names. */
KVC_API const char* KVC_getKeyName(int32_t pmScanCode);
KVC_API int32_t KVC_MGLkeyToPMKeycode(int32_t mglKey);
KVC_API int32_t KVC_PMkeyToMGLKeycode(int32_t pmScanCode);

/* Input. */
KVC_API void KVC_flushUserInput(void);
KVC_API void KVC_mouseGrab(int32_t grab);
KVC_API void KVC_setMouseModeRelative(int32_t relative);
KVC_API void KVC_setMousePosition(int32_t x, int32_t y);

/* Joystick. */
KVC_API int32_t KVC_isJoystickPresent(void);
KVC_API int32_t KVC_getNumJoysticks(void);
KVC_API int32_t KVC_getNumJoyButtons(void);

/* Key definitions. */
KVC_API void KVC_loadCustomKeyboard(const char* iniFile, const char* application, const char* key);
KVC_API void KVC_saveCustomKeyboard(const char* iniFile, const char* application, const char* key);
KVC_API void KVC_customizeKeyboard(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#ifdef __cplusplus
static_assert(sizeof(KVC_BlitSetup) == 68, "DIVE set-up is 17 words");
static_assert(sizeof(ClientState) == 300, "ClientState is 75 words");
static_assert(offsetof(ClientState, frameBuffer) == 264, "frameBuffer at offset 264");
static_assert(offsetof(ClientState, hwndClient) == 284, "hwndClient at offset 284");
static_assert(offsetof(ClientState, customModes) == 296, "customModes is the last word");
#else
_Static_assert(sizeof(KVC_BlitSetup) == 68, "DIVE set-up is 17 words");
_Static_assert(sizeof(ClientState) == 300, "ClientState is 75 words");
_Static_assert(offsetof(ClientState, frameBuffer) == 264, "frameBuffer at offset 264");
_Static_assert(offsetof(ClientState, hwndClient) == 284, "hwndClient at offset 284");
_Static_assert(offsetof(ClientState, customModes) == 296, "customModes is the last word");
#endif

#endif /* ZENTRAVO_H */
