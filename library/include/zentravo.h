/* Zentravo: show a program's software-drawn frames in a window or on a full-screen mode.
 *
 * The one public header of the library, usable from C and C++. A game (the client) calls
 * KVC_init, draws into the frame buffer whose address it reads from the record that
 * KVC_clientState returns, and posts WM_PRESENT to the client window for each finished frame:
 *
 *     KVC_init(...);                          // opens the window; 0 on success
 *     uint8_t* frame = KVC_addressToPointer(KVC_clientState()->frameBuffer);
 *     KVC_setTimingMode(0);
 *     KVC_setFrameRate(60);
 *     while (!closed) {                       // `closed` is set by the windowClose callback
 *         KVC_flushUserInput();               // input arrives through inputEvent
 *         KVC_blockUntilFrameReady();
 *         draw(frame);
 *         KVC_advanceFrame(0);
 *         WinPostMsg(KVC_clientState()->hwndClient, WM_PRESENT, 0, 0);
 *     }
 *     KVC_waitForShutdown();
 *
 * Threads. The library runs the window on a display thread of its own; the game's callbacks
 * run on that thread, on the library's listener thread (input in full screen) or on the game's
 * own thread (input delivered by KVC_flushUserInput and KVC_advanceFrame), as each says below.
 * The functions are called from the game's thread unless said otherwise. WinPostMsg, WM_CLOSE
 * and the other window messages come from <platform/pm.h>, which is C and C++ as this header
 * is.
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
#ifndef __cplusplus
#include <assert.h> /* static_assert */
#endif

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

/* The library's window messages, numbered from WM_USER (0x1000). A game posts the first three
 * with WinPostMsg, both parameters 0; the other two are the library's own. */
/* To hwndClient: show the frame buffer's viewport now, in the window or in full screen. Post
 * it after each finished frame; ClientState.presentSem, if the game sets one, is posted once it
 * has been carried out. */
#define WM_PRESENT 0x1000
/* To hwndClient or hwndFrame: switch between the window and full screen. The first switch
 * starts the full-screen server; the mode is chosen from KVC_init's mode list. */
#define WM_TOGGLE_FULLSCREEN 0x1001
/* To hwndClient: copy the viewport of the frame buffer to the clipboard as a 24-bit bitmap; a
 * beep tells success or failure. Works in the window and in full screen. */
#define WM_CAPTURE 0x1002
/* The library's: puts the pointer back at the centre in relative mouse mode. */
#define WM_RECENTER_POINTER 0x1003
/* The library's: resizes the window to the viewport times a scale (thousandths, x in the low
 * and y in the high 16 bits of the first parameter). */
#define WM_SET_SCALE 0x1004

/* Kinds of the inputEvent callback: (kind, a, b); b is 0 where not said. Mouse, joystick and
 * full-screen values are signed 16-bit values widened to 32 bits: take the low 16 bits. */
/* a: MGL key code (Esc 1, "1" 2, ...; KVC_MGLkeyToPMKeycode and KVC_getKeyName name it). A key
 * held down repeats INPUT_KEY_DOWN. Played key definitions arrive as the same two kinds. */
#define INPUT_KEY_DOWN 0
#define INPUT_KEY_UP 1 /* a: MGL key code */
/* a, b: the pointer's position in frame pixels, x to the right and y downwards from the
 * frame's top-left (in full screen: pixels of the mode); in relative mode the movement since
 * the last report. In the window it is reported only while the mouse is grabbed, at most once
 * per KVC_flushUserInput. */
#define INPUT_MOUSE 2
/* a: the button, 1 left, 2 right, 3 middle, in the window; in full screen a bit mask (1 left,
 * 2 right, 4 middle; several bits at once possible). */
#define INPUT_BUTTON_DOWN 3
#define INPUT_BUTTON_UP 4 /* a: as for INPUT_BUTTON_DOWN */
/* Joysticks, read in full screen once per frame when KVC_init's joystick argument was
 * nonzero. a, b: the two position values of the first joystick. */
#define INPUT_JOY1_MOVE 5
#define INPUT_JOY1_BUTTONS 6 /* a: button bits of the first joystick */
#define INPUT_JOYN_MOVE 7    /* a, b: position values of each further joystick (no index) */
#define INPUT_JOYN_BUTTONS 8 /* a: button bits of each further joystick */

/* The window blitter's set-up as the library keeps it in the record (17 words): the frame's
 * format and viewport, and where it lands on the screen. For reading only. */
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

/* The client-state record (KVC_clientState): 75 words, 300 bytes, zero before KVC_init and
 * after the shutdown. Handles and ids are 32-bit, flags 0 or 1. The library writes it from its
 * own threads: a game reads frameBuffer, frame and window sizes, hwndClient and hwndFrame (read
 * the handles as whole words: through std::atomic_ref in C++, __atomic_load_n in C), and writes
 * only presentSem and stretchFullScreen, after KVC_init has returned. Every other field is the
 * library's. */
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
    uint32_t presentSem;                 /* game's: event semaphore posted after each present */
    int32_t frameWidth;                  /* frame width in pixels */
    int32_t frameHeight;                 /* frame height in pixels */
    int32_t frameDepth;                  /* frame bits per pixel: 8, 15, 16, 24 or 32 */
    uint32_t hwndClient;                 /* the client window: WM_PRESENT goes here (offset 284) */
    uint32_t hwndFrame;                  /* the frame window: WM_CLOSE here closes the session */
    uint32_t stretchFullScreen;          /* game's: stretch a small viewport over the mode */
    uint32_t customModes;                /* ask the server for a custom mode first */
} ClientState;

/* The game's five callbacks; a null slot is not called. KVC_init copies the table, so it need
 * not outlive the call. */
typedef struct ClientEvents {
    /* Display thread: every window message the library leaves to default processing; its
     * result is the message's result. */
    void* (*windowProc)(uint32_t hwnd, uint32_t msg, void* mp1, void* mp2);
    /* Display thread, once: the window exists and is sized but not yet shown. A good place
     * for KVC_mouseGrab, KVC_setMouseModeRelative and KVC_loadCustomKeyboard. */
    void (*windowOpen)(uint32_t hwndClient);
    /* Every input (INPUT_* kinds above): on the display thread (window keys and buttons), on
     * the listener thread (everything in full screen) or on the game's thread (pointer reports
     * of KVC_flushUserInput and KVC_setMouseModeRelative, played key definitions in
     * KVC_advanceFrame). The library takes no lock around it: guard what it shares. */
    void (*inputEvent)(int32_t kind, int32_t a, int32_t b);
    /* Display thread, once per close request (the user closed the window, or WM_CLOSE was
     * posted to hwndFrame): the game ends its frame loop and calls KVC_waitForShutdown. */
    void (*windowClose)(uint32_t hwndClient);
    /* Display thread: a menu or control command, its id the low 16 bits of WM_COMMAND's first
     * parameter. */
    void (*command)(uint32_t hwndClient, uint32_t commandId);
} ClientEvents;

/* Session. */

/* Opens the session: allocates the frame buffer, opens the window on the library's display
 * thread and returns (the window appears shortly after; windowOpen says when).
 *   width, height  frame size in pixels; depth 8, 15, 16, 24 or 32 bits per pixel.
 *   formatFlags    pixel layout. 0 gives R555/R565 at 15/16 bits and red-first RGB3/RGB4 at
 *                  24/32 (a 32-bit pixel is the word 0x00BBGGRR); bit 1 gives blue-first
 *                  BGR3/BGR4 (0x00RRGGBB); bit 0 is needed for 8-bit palette frames (LUT8) and
 *                  gives LE12 at 15/16. Other combinations have no blit path (result 2).
 *   x1, y1, x2, y2 the viewport: the inclusive rectangle of the frame that is shown, row 0 at
 *                  the top; the window opens at its size.
 *   events         the callbacks (copied).
 *   className, windowTitle, modeList  kept by pointer: they must stay valid for the session.
 *   modeList       acceptable full-screen modes as (width, height, depth) triples, in order of
 *                  preference, ended by a width of 0.
 *   frameFlags     window decoration bits: 0x01 menu (resource 1), 0x02 icon (resource 1),
 *                  0x04 task-list entry, 0x08 minimise/maximise, 0x10 system menu, 0x20 title
 *                  bar; the sample passes 60.
 *   customModes    nonzero asks the server to create a custom mode before it searches the list.
 *   joystick       nonzero opens the joystick driver (INPUT_JOY* in full screen).
 * Result: 0 success; 1 unsupported depth; 2 no blit path for the frame format on this screen;
 * 4 the session could not start (no frame buffer, display thread or window; kvc_debug.log says
 * which). After a failure call KVC_waitForShutdown before trying again. */
KVC_API int32_t KVC_init(int32_t width, int32_t height, int32_t depth, uint32_t formatFlags,
                         int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ClientEvents* events,
                         const char* className, const char* windowTitle, const int32_t* modeList,
                         uint32_t frameFlags, int32_t customModes, int32_t joystick);
/* Changes the frame's size, depth or format while the session runs (arguments as KVC_init);
 * the frame buffer is new afterwards: read frameBuffer again. Result: 0 success or nothing to
 * change; 1 unsupported depth; 2 no blit path; 3 the window blitter refused the new buffer;
 * 4 no buffer could be allocated. */
KVC_API int32_t KVC_reinit(int32_t width, int32_t height, int32_t depth, uint32_t formatFlags,
                           int32_t customModes, int32_t joystick);
/* The session's record (see ClientState); the same address for the life of the program. */
KVC_API ClientState* KVC_clientState(void);
/* Closes the session from the game's side: destroys the window (windowClose is not called),
 * waits for the display thread to end and zeroes the record. Returns 0. */
KVC_API int32_t KVC_shutdown(void);
/* After windowClose: waits for the display thread to end and zeroes the record. Returns 0. A
 * new KVC_init may follow either shutdown. */
KVC_API int32_t KVC_waitForShutdown(void);

/* Viewport and palette. */

/* Shows another rectangle of the frame (inclusive, row 0 at the top); the window follows a new
 * size. force nonzero also chooses the full-screen mode again when the size changed. */
KVC_API void KVC_setViewPort(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t force);
/* Sets palette entry index (0..255; others are ignored) of an 8-bit frame; each colour is taken
 * as its low byte. Takes effect with the next WM_PRESENT. On an 8-bit desktop the palette is
 * realised on the screen: the window shows these colours exactly while it is active, and the
 * desktop its own while another window is. */
KVC_API void KVC_setColor(int32_t index, int32_t red, int32_t green, int32_t blue);
/* Reads palette entry index (0..255) into the three integers, each 0..255; other indexes
 * write nothing. */
KVC_API void KVC_getColor(int32_t index, int32_t* red, int32_t* green, int32_t* blue);

/* Frame timing and pacing: call on the game's thread, KVC_setTimingMode first. */

/* mode nonzero paces frames with the high-resolution timer device (and allows skipping); 0
 * with sleeps. Falls back to sleeps when the device is missing. */
KVC_API void KVC_setTimingMode(int32_t mode);
/* Frames per second to pace to; 0 idles the timer, as a game does before it ends. */
KVC_API void KVC_setFrameRate(int32_t framesPerSecond);
/* Returns when the next frame is due. */
KVC_API void KVC_blockUntilFrameReady(void);
/* 1 when the game is behind and may skip drawing the coming frame, else 0. */
KVC_API int32_t KVC_shouldSkipFrame(void);
/* Ends a frame: skipped is nonzero when it was not drawn. Plays one step of a key definition
 * being played (inputEvent on this thread). */
KVC_API void KVC_advanceFrame(int32_t skipped);
/* The most frames in a row that may be skipped (timer pacing only). */
KVC_API void KVC_setMaxFrameSkip(int32_t maxSkip);
/* Forgets frames owed and skipped, after a pause, so that the game does not race to catch up. */
KVC_API void KVC_resetSkipParams(void);

/* Key codes and names. The game gets MGL key codes; PM scan codes (0..110) index the names. */

/* The name of a PM scan code ("Invalid" for 0 and for codes outside 0..110); constant text
 * owned by the library. */
KVC_API const char* KVC_getKeyName(int32_t pmScanCode);
/* The lowest PM scan code with this MGL key code, 0 if none. */
KVC_API int32_t KVC_MGLkeyToPMKeycode(int32_t mglKey);
/* The MGL key code of a PM scan code (0..110). */
KVC_API int32_t KVC_PMkeyToMGLKeycode(int32_t pmScanCode);

/* Input. */

/* Call once per frame, before KVC_blockUntilFrameReady. In the window it reports the pointer
 * (INPUT_MOUSE, on this thread) when the mouse is grabbed and the pointer moved; in full screen
 * it asks the server for its pending input (delivered on the listener thread) and polls the
 * joysticks (on this thread). */
KVC_API void KVC_flushUserInput(void);
/* grab 1: the pointer is hidden and kept inside the window, and every mouse message goes to
 * it; 0 releases it. Losing the focus releases a grab and regaining it grabs again. Any
 * thread, callbacks included. */
KVC_API void KVC_mouseGrab(int32_t grab);
/* relative 1: INPUT_MOUSE reports movements and the pointer is kept at the centre; 0:
 * positions, and the frame's centre is reported at once on the calling thread. Relative is
 * on until the game switches it off. */
KVC_API void KVC_setMouseModeRelative(int32_t relative);
/* Moves the pointer: in full screen to (x, y) of the mode; in the window to (x, y) of the
 * screen, counted from its lower left. */
KVC_API void KVC_setMousePosition(int32_t x, int32_t y);

/* Joystick (opened by KVC_init's or KVC_reinit's joystick argument). */

/* 1 when a joystick driver with the needed interface is open, else 0. */
KVC_API int32_t KVC_isJoystickPresent(void);
/* The number of joysticks the driver reports. */
KVC_API int32_t KVC_getNumJoysticks(void);
/* The number of joysticks the library polls each frame (it bounds the INPUT_JOY* calls). */
KVC_API int32_t KVC_getNumJoyButtons(void);

/* Key definitions: a key may play a sequence of presses, releases and waits, one step per
 * KVC_advanceFrame. iniFile, application and key name where the definitions are kept. */

/* Loads the definitions (none when the entry is missing or damaged). */
KVC_API void KVC_loadCustomKeyboard(const char* iniFile, const char* application, const char* key);
/* Saves the definitions. */
KVC_API void KVC_saveCustomKeyboard(const char* iniFile, const char* application, const char* key);
/* Opens the key-definition dialogs (a keyboard picture, then a key's sequence); call it on the
 * display thread, for example from inputEvent on a key press in the window. Returns at once. */
KVC_API void KVC_customizeKeyboard(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

static_assert(sizeof(KVC_BlitSetup) == 68, "DIVE set-up is 17 words");
static_assert(sizeof(ClientState) == 300, "ClientState is 75 words");
static_assert(offsetof(ClientState, frameBuffer) == 264, "frameBuffer at offset 264");
static_assert(offsetof(ClientState, hwndClient) == 284, "hwndClient at offset 284");
static_assert(offsetof(ClientState, customModes) == 296, "customModes is the last word");

#endif /* ZENTRAVO_H */
