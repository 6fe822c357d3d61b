/* A game as games are written, in C: an 8- or 32-bit frame of 640 x 400, the whole palette set
 * again every frame, presents paced to 60 a second, and full screen toggled by the game itself
 * at the moments a driver chooses. The driver (the test) posts the game's window messages for
 * it and may hold it between two frames to look at the screen. */
#ifndef LINK_TEST_GAME_CLIENT_H
#define LINK_TEST_GAME_CLIENT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GAME_WIDTH 640
#define GAME_HEIGHT 400

/* What the game does in a frame, as the driver tells it at the frame's start. */
enum GameMoment {
    GAME_GO_ON = 0,
    GAME_TOGGLE_BETWEEN_FRAMES = 1, /* the toggle before the frame is drawn */
    GAME_TOGGLE_MID_PALETTE = 2,    /* the toggle half way through setting the palette */
    GAME_TOGGLE_IN_RESELECTION = 3, /* the toggle, then at once the other viewport, forced */
    GAME_STOP = 4
};

typedef struct GameDriver {
    void* context;
    /* WinPostMsg(hwnd, msg, 0, 0). */
    void (*post)(void* context, uint32_t hwnd, uint32_t msg);
    /* At the start of each frame: a GameMoment. */
    int (*moment)(void* context, uint32_t frame);
    /* After the frame's present was posted; the driver may hold the game here. */
    void (*frameDone)(void* context, uint32_t frame);
} GameDriver;

/* Opens the session (depth 8 "LUT8", or 32 "BGR4"), toggles to full screen at once, runs frames
 * until the driver says GAME_STOP and closes the session. presentSem: the event semaphore the
 * library posts after each present (0 for none). Returns KVC_init's result. */
int32_t game_run(const GameDriver* driver, int32_t depth, const int32_t* modes,
                 uint32_t presentSem);

/* What frame f shows: the colour (0x00RRGGBB) of palette entry i, the palette index of an 8-bit
 * frame's pixel (x, y), and the colour of a 32-bit frame's pixel. */
uint32_t game_entry_colour(int i, uint32_t f);
uint8_t game_index(int32_t x, int32_t y, uint32_t f);
uint32_t game_pixel_colour(int32_t x, int32_t y, uint32_t f);

/* The two viewports the game shows, in turn: the whole frame and its top-left quarter. */
void game_viewport(int which, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif
