/* The game's frame loop, written as a C game writes it against the public header alone. */
#include "game_client.h"

#include "zentravo.h"

/* Runs a small game session against the library, with pixels and palette computed purely from
   position and frame number, so a test can recompute what a given frame must look like. game_run
   opens the session, then for each frame asks the driver for a moment, sets all 256 palette
   entries, draws, posts a present and reports the frame done. Toggles and presents go through the
   driver's post callback, which lets the driver count them and choose where in a frame a toggle
   falls. */
uint32_t game_entry_colour(int i, uint32_t f) {
    const uint32_t red = (uint32_t)(i + (int)f) & 0xFF;
    const uint32_t green = (uint32_t)(2 * i + 3 * (int)f) & 0xFF;
    const uint32_t blue = (uint32_t)(255 - i + 5 * (int)f) & 0xFF;
    return red << 16 | green << 8 | blue;
}

/* The sum wraps at 256: pixel (639, 399) in frame 1 gives 1837, which becomes index 45. */
uint8_t game_index(int32_t x, int32_t y, uint32_t f) {
    return (uint8_t)((x + 3 * y + (int32_t)f) & 0xFF);
}

uint32_t game_pixel_colour(int32_t x, int32_t y, uint32_t f) {
    const uint32_t red = (uint32_t)(x + (int32_t)f) & 0xFF;
    const uint32_t green = (uint32_t)(2 * y + (int32_t)f) & 0xFF;
    const uint32_t blue = (uint32_t)(x ^ y ^ (int32_t)f) & 0xFF;
    return red << 16 | green << 8 | blue;
}

/* Corners are inclusive, hence the - 1: the quarter ends at (319, 199) and so measures 320 x 200. */
void game_viewport(int which, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
    *x1 = 0;
    *y1 = 0;
    *x2 = which ? GAME_WIDTH / 2 - 1 : GAME_WIDTH - 1;
    *y2 = which ? GAME_HEIGHT / 2 - 1 : GAME_HEIGHT - 1;
}

static void set_palette(const GameDriver* driver, uint32_t hwndFrame, uint32_t f, int toggleMid) {
    int i;
    for (i = 0; i < 256; ++i) {
        const uint32_t c = game_entry_colour(i, f);
        /* Posted before entry 128 is set, so entries 0 to 127 already hold this frame's colours
           and the rest follow while the toggle is under way. */
        if (toggleMid && i == 128) driver->post(driver->context, hwndFrame, WM_TOGGLE_FULLSCREEN);
        KVC_setColor(i, (int32_t)(c >> 16), (int32_t)(c >> 8 & 0xFF), (int32_t)(c & 0xFF));
    }
}

static void draw(uint8_t* frame, int32_t depth, uint32_t f) {
    int32_t x, y;
    for (y = 0; y < GAME_HEIGHT; ++y)
        for (x = 0; x < GAME_WIDTH; ++x) {
            if (depth == 8) {
                frame[y * GAME_WIDTH + x] = game_index(x, y, f);
            } else { /* "BGR4": blue, green, red, spare */
                const uint32_t c = game_pixel_colour(x, y, f);
                uint8_t* p = frame + ((int64_t)y * GAME_WIDTH + x) * 4;
                p[0] = (uint8_t)(c & 0xFF);
                p[1] = (uint8_t)(c >> 8 & 0xFF);
                p[2] = (uint8_t)(c >> 16);
                p[3] = 0;
            }
        }
}

int32_t game_run(const GameDriver* driver, int32_t depth, const int32_t* modes,
                 uint32_t presentSem) {
    static const ClientEvents events = {0, 0, 0, 0, 0};
    const uint32_t formatFlags = depth == 8 ? 1 : 2; /* "LUT8", or "BGR4" */
    ClientState* cs;
    uint32_t hwndClient, hwndFrame, f;
    int viewport = 0;
    int32_t rc = KVC_init(GAME_WIDTH, GAME_HEIGHT, depth, formatFlags, 0, 0, GAME_WIDTH - 1,
                          GAME_HEIGHT - 1, &events, "LinkGame", "Link game", modes, 60, 0, 0);
    if (rc != 0) return rc;
    cs = KVC_clientState();
    /* Stored before the first toggle and present are posted, so the semaphore is in place for
       both. */
    __atomic_store_n(&cs->presentSem, presentSem, __ATOMIC_SEQ_CST);
    hwndClient = __atomic_load_n(&cs->hwndClient, __ATOMIC_SEQ_CST);
    hwndFrame = __atomic_load_n(&cs->hwndFrame, __ATOMIC_SEQ_CST);
    /* Straight to full screen, before the first frame. */
    driver->post(driver->context, hwndFrame, WM_TOGGLE_FULLSCREEN);

    KVC_setTimingMode(0);
    KVC_setFrameRate(60);
    /* Frames count from 1 because the test's driver uses 0 to mean that no frame is held. */
    for (f = 1;; ++f) {
        /* Asked once per frame: the test's driver resets its pending moment when it is read. */
        const int moment = driver->moment(driver->context, f);
        if (moment == GAME_STOP) break;
        KVC_flushUserInput();
        KVC_blockUntilFrameReady();
        if (moment == GAME_TOGGLE_BETWEEN_FRAMES)
            driver->post(driver->context, hwndFrame, WM_TOGGLE_FULLSCREEN);
        if (moment == GAME_TOGGLE_IN_RESELECTION) {
            int32_t x1, y1, x2, y2;
            viewport = !viewport;
            game_viewport(viewport, &x1, &y1, &x2, &y2);
            driver->post(driver->context, hwndFrame, WM_TOGGLE_FULLSCREEN);
            KVC_setViewPort(x1, y1, x2, y2, 1);
        }
        set_palette(driver, hwndFrame, f, moment == GAME_TOGGLE_MID_PALETTE);
        draw((uint8_t*)KVC_addressToPointer(__atomic_load_n(&cs->frameBuffer, __ATOMIC_SEQ_CST)),
             depth, f);
        KVC_advanceFrame(0);
        driver->post(driver->context, hwndClient, WM_PRESENT);
        /* Palette and pixels both belong to frame f here, and stay so while the driver holds the
           game inside this call. */
        driver->frameDone(driver->context, f);
    }
    KVC_setFrameRate(0);
    KVC_shutdown();
    return 0;
}
