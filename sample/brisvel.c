/* Brisvel: a small 320 x 200 game in 256 colours, written in C, and the template for a game in
 * C. A comet bounces across a sunset sky; the picture fades in when the game starts, Space fades
 * it out and in again, F switches between the window and full screen, C copies the picture to
 * the clipboard, K opens the key-definition dialogs (in the window), and Esc fades out and ends
 * the game; Alt+F4 (in the window and in full screen) and the window's close button end it at
 * once. Key definitions are kept in "BRISVEL.INI" in the current folder.
 *
 * A game's whole life with the library is here: KVC_init with a mode list and the callbacks, a
 * frame loop paced by the library's timer that skips drawing when it falls behind, palette
 * changes, window messages posted with WinPostMsg, and KVC_waitForShutdown once the window has
 * closed. Built against an installed library it needs only
 *
 *     cc -std=c11 brisvel.c $(pkg-config --cflags --libs zentravo) -o brisvel
 */
#include <platform/pm.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <zentravo.h>

/* The build names the version --version prints (the tree's own, or the installed package's). */
#ifndef ZENTRAVO_VERSION
#define ZENTRAVO_VERSION "(unknown version)"
#endif

enum {
    kWidth = 320,
    kHeight = 200,
    kFrameRate = 70,
    kFadeFrames = 48, /* frames from black to full colour */
    kHorizon = 160,   /* sky above, ground from here down */
    kCometRadius = 7,
};

/* Palette entries: the sky (one per row above the horizon), the ground, the comet's shades and
 * the stars. */
enum {
    kSkyColours = 16,
    kGroundColour = kSkyColours + kHorizon,
    kCometColours = 240,
    kCometShades = kCometRadius + 1,
    kStarColour = 255,
};

/* MGL key codes of the game's keys (zentravo.h: INPUT_KEY_DOWN). */
enum {
    kKeyEsc = 1,
    kKeyF = 33,
    kKeyC = 46,
    kKeySpace = 57,
    kKeyK = 37,
    kKeyF4 = 62,
    kKeyLeftAlt = 56,
    kKeyRightAlt = 109,
};

static const char kIniFile[] = "BRISVEL.INI";
static const char kApplication[] = "Keyboard settings";
static const char kKey[] = "Customizations";

/* Full-screen modes the game accepts, in order of preference; a width of 0 ends the list. */
static const int32_t kModes[] = {320, 200, 8, 320, 240, 8, 640, 400, 8, 640, 480, 8, 0, 0, 0};

/* What the library's threads tell the frame loop: the window closed, a fade or the end was
 * asked for. */
static atomic_int windowClosed;
static atomic_int fadeRequested;
static atomic_int quitRequested;
static atomic_int altHeld; /* either Alt key is down */

/* The game's state, the frame loop's alone. */
static uint8_t baseColours[256][3]; /* the palette at full brightness: red, green, blue */
static int fadeLevel;               /* 0 black .. kFadeFrames full colour */
static int fadeStep = 1;            /* +1 fading in, -1 fading out, 0 steady */
static int ending;                  /* 1 fading out to end, 2 black shown: closing */
static int cometX = 40, cometY = 50, cometDX = 2, cometDY = 1;

/* Posts a message to one of the record's windows. The library's display thread writes the
 * handles (it clears them when the window goes), so they are read as whole words. */
static void post(uint32_t* window, ULONG msg) {
    WinPostMsg(__atomic_load_n(window, __ATOMIC_ACQUIRE), msg, NULL, NULL);
}

static int inFullScreen(void) {
    return __atomic_load_n(&KVC_clientState()->fullScreenActive, __ATOMIC_ACQUIRE) != 0;
}

/* The callbacks run on the library's threads (the display thread in the window, the listener
 * thread in full screen), and input from a played key definition on the game's own thread in
 * KVC_advanceFrame: what they share with the frame loop goes through the atomics above. */
static void onWindowOpen(uint32_t hwndClient) {
    (void)hwndClient;
    KVC_loadCustomKeyboard(kIniFile, kApplication, kKey);
}

static void onWindowClose(uint32_t hwndClient) {
    (void)hwndClient;
    KVC_saveCustomKeyboard(kIniFile, kApplication, kKey);
    atomic_store(&windowClosed, 1);
}

static void onInput(int32_t kind, int32_t key, int32_t b) {
    ClientState* state = KVC_clientState();
    (void)b;
    const int alt = key == kKeyLeftAlt || key == kKeyRightAlt;
    if (kind == INPUT_KEY_UP && alt) atomic_store(&altHeld, 0);
    if (kind != INPUT_KEY_DOWN) return;
    if (alt) atomic_store(&altHeld, 1);
    switch (key) {
        case kKeyEsc:
            atomic_store(&quitRequested, 1);
            break;
        case kKeySpace:
            atomic_store(&fadeRequested, 1);
            break;
        case kKeyF:
            post(&state->hwndClient, WM_TOGGLE_FULLSCREEN);
            break;
        case kKeyC:
            post(&state->hwndClient, WM_CAPTURE);
            break;
        case kKeyF4:
            /* In the window the frame window closes on Alt+F4 by itself; on a full-screen mode
             * the keys reach only the game, which closes the window as the frame would. */
            if (atomic_load(&altHeld) && inFullScreen()) post(&state->hwndFrame, WM_CLOSE);
            break;
        case kKeyK:
            /* The dialogs open on the desktop: in the window only, where this is the display
             * thread. */
            if (!inFullScreen()) KVC_customizeKeyboard();
            break;
        default:
            break;
    }
}

/* One colour on a straight line from `from` to `to`, step of steps. */
static void blend(uint8_t* out, const uint8_t* from, const uint8_t* to, int step, int steps) {
    for (int c = 0; c < 3; ++c) out[c] = (uint8_t)(from[c] + (to[c] - from[c]) * step / steps);
}

static void makePalette(void) {
    static const uint8_t zenith[3] = {10, 12, 60}, horizon[3] = {250, 140, 60};
    static const uint8_t cometCore[3] = {255, 255, 255}, cometEdge[3] = {255, 120, 20};
    static const uint8_t ground[3] = {30, 60, 30}, star[3] = {220, 220, 255};
    for (int y = 0; y < kHorizon; ++y)
        blend(baseColours[kSkyColours + y], zenith, horizon, y, kHorizon - 1);
    memcpy(baseColours[kGroundColour], ground, 3);
    for (int shade = 0; shade < kCometShades; ++shade)
        blend(baseColours[kCometColours + shade], cometCore, cometEdge, shade, kCometShades - 1);
    memcpy(baseColours[kStarColour], star, 3);
}

/* Sets all 256 entries at the current fade level; the next WM_PRESENT shows them. */
static void applyPalette(void) {
    for (int i = 0; i < 256; ++i)
        KVC_setColor(i, baseColours[i][0] * fadeLevel / kFadeFrames,
                     baseColours[i][1] * fadeLevel / kFadeFrames,
                     baseColours[i][2] * fadeLevel / kFadeFrames);
}

/* Moves one coordinate of the comet by its speed, turning it back at either end. */
static void bounce(int* position, int* speed, int low, int high) {
    *position += *speed;
    if (*position <= low || *position >= high) {
        *position = *position <= low ? low : high;
        *speed = -*speed;
    }
}

/* One step of the game: the comet moves inside the sky, the fade goes on. */
static void update(ClientState* state) {
    bounce(&cometX, &cometDX, kCometRadius, kWidth - 1 - kCometRadius);
    bounce(&cometY, &cometDY, kCometRadius, kHorizon - 1 - kCometRadius);

    if (ending == 1 && fadeStep == 0) {
        /* The black frame has gone out: now the window closes. */
        post(&state->hwndFrame, WM_CLOSE);
        ending = 2;
    }
    if (atomic_exchange(&quitRequested, 0) && !ending) {
        ending = 1;
        fadeStep = -1;
    } else if (atomic_exchange(&fadeRequested, 0) && !ending) {
        /* Out while it is lit or lighting up, in while it is dark or darkening. */
        fadeStep = (fadeStep > 0 || (fadeStep == 0 && fadeLevel > 0)) ? -1 : 1;
    }
    if (fadeStep != 0) {
        fadeLevel += fadeStep;
        if (fadeLevel <= 0 || fadeLevel >= kFadeFrames) {
            fadeLevel = fadeLevel <= 0 ? 0 : kFadeFrames;
            fadeStep = 0;
        }
        applyPalette();
    }
}

static void draw(uint8_t* frame) {
    for (int y = 0; y < kHeight; ++y)
        memset(frame + y * kWidth, y < kHorizon ? kSkyColours + y : kGroundColour, kWidth);
    /* Stars at fixed places in the upper sky, off its edges, from a generator with a fixed
     * seed. */
    uint32_t seed = 12345;
    for (int i = 0; i < 40; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = 1 + (int)(seed >> 16) % (kWidth - 2);
        seed = seed * 1103515245u + 12345u;
        const int y = 1 + (int)(seed >> 16) % (kHorizon / 2);
        frame[y * kWidth + x] = kStarColour;
    }
    /* The comet: brighter towards its core. */
    for (int dy = -kCometRadius; dy <= kCometRadius; ++dy)
        for (int dx = -kCometRadius; dx <= kCometRadius; ++dx) {
            const int distance2 = dx * dx + dy * dy;
            if (distance2 > kCometRadius * kCometRadius) continue;
            int shade = 0;
            while ((shade + 1) * (shade + 1) <= distance2) ++shade;
            frame[(cometY + dy) * kWidth + cometX + dx] = (uint8_t)(kCometColours + shade);
        }
}

static const char kHelp[] =
    "usage: brisvel [--help | --version]\n\n"
    "A Zentravo sample in C: a comet over a 320 x 200 sunset in 256 colours, in a window\n"
    "titled \"Brisvel\". Keys: F switches between the window and full screen, Space fades the\n"
    "picture out and in, C copies it to the clipboard, K opens the key-definition dialogs, Esc\n"
    "fades out and ends (Alt+F4 ends at once). Key definitions are kept in BRISVEL.INI and the\n"
    "library's log in kvc_debug.log, both in the current folder. PLATFORM_MACHINE names its\n"
    "machine, PLATFORM_DISPLAY (sdl, none, auto) how it is shown; platformctl drives it.\n";

/* --help and --version; -1 to go on, otherwise the status to end with. */
static int answerOptions(int argc, char** argv) {
    if (argc < 2) return -1;
    const int help = strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0;
    if (!help && strcmp(argv[1], "--version") != 0) {
        fprintf(stderr, "brisvel: unknown argument '%s' (see 'brisvel --help')\n", argv[1]);
        return 2;
    }
    if (argc > 2) {
        fprintf(stderr, "brisvel: unexpected argument '%s' (see 'brisvel --help')\n", argv[2]);
        return 2;
    }
    if (help)
        fputs(kHelp, stdout);
    else
        printf("brisvel (Zentravo) %s\n", ZENTRAVO_VERSION);
    return 0;
}

int main(int argc, char** argv) {
    const int status = answerOptions(argc, argv);
    if (status >= 0) return status;

    const ClientEvents events = {NULL, onWindowOpen, onInput, onWindowClose, NULL};
    /* 8 bits with format flag 1: a palette frame (LUT8). The window opens at the viewport's
     * size, with title bar, system menu, minimise and maximise buttons and a task-list entry. */
    if (KVC_init(kWidth, kHeight, 8, 1, 0, 0, kWidth - 1, kHeight - 1, &events, "Brisvel",
                 "Brisvel", kModes, 0x3C, 0, 0) != 0) {
        fprintf(stderr, "brisvel: the library could not start; kvc_debug.log says why\n");
        KVC_waitForShutdown();
        return 1;
    }
    ClientState* state = KVC_clientState();
    uint8_t* frame = KVC_addressToPointer(state->frameBuffer);
    makePalette();
    applyPalette();

    /* Paced by the library's timer thread (it falls back to sleeping where the timer device is
     * missing); up to two frames in a row may go undrawn when the game falls behind. */
    KVC_setTimingMode(1);
    KVC_setFrameRate(kFrameRate);
    KVC_setMaxFrameSkip(2);
    while (!atomic_load(&windowClosed)) {
        KVC_flushUserInput();
        KVC_blockUntilFrameReady();
        update(state);
        const int32_t skip = KVC_shouldSkipFrame();
        if (!skip) draw(frame);
        KVC_advanceFrame(skip);
        if (!skip) post(&state->hwndClient, WM_PRESENT);
    }
    KVC_setFrameRate(0);
    KVC_waitForShutdown();
    return 0;
}
