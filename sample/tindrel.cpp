// Tindrel: a 640 x 480, 32-bit colour ramp in a window titled "Zentravo Library Test". The mouse
// paints white while a button is held; Esc ends, "1" opens the key-definition dialog, any other
// key switches between the window and full screen. Key definitions live in "TINDREL.INI".
#include <platform/pm.h>
#include <zentravo/program_options.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "pointer_paint.h"
#include "zentravo.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// Full-screen modes the client accepts, in order of preference; width 0 ends the list.
const int32_t allowed_modes[13][3] = {
    {640, 480, 8},   {640, 480, 16},  {640, 480, 24}, {640, 480, 32}, {800, 600, 8},
    {800, 600, 16},  {800, 600, 24},  {800, 600, 32}, {1024, 768, 8}, {1024, 768, 16},
    {1024, 768, 24}, {1024, 768, 32}, {0, 0, 0},
};

std::atomic<int> windowClosed{0};  // written by the library's thread, read by the frame loop
uint32_t* vidbuf32 = nullptr;      // the frame loop's; the input callback paints through `paint`
PointerPaint paint(kWidth, kHeight);

const char* const kIniFile = "TINDREL.INI";
const char* const kApplication = "Keyboard settings";
const char* const kKey = "Customizations";

// Posts to a window handle of the library's record. The library's display thread writes the
// handles (it clears them when the window goes), so they are read as whole words.
void post(uint32_t& hwnd, ULONG msg) {
    WinPostMsg(std::atomic_ref<uint32_t>(hwnd).load(), msg, nullptr, nullptr);
}

void windowOpen(uint32_t) {
    KVC_setMouseModeRelative(0);
    KVC_mouseGrab(1);
    KVC_loadCustomKeyboard(kIniFile, kApplication, kKey);
}

void windowClose(uint32_t) {
    windowClosed = 1;
    KVC_saveCustomKeyboard(kIniFile, kApplication, kKey);
}

void handleInput(int32_t kind, int32_t a, int32_t b) {
    a = static_cast<int16_t>(a);
    b = static_cast<int16_t>(b);
    ClientState* state = KVC_clientState();
    switch (kind) {
        case INPUT_KEY_DOWN:
            if (a == 1)
                post(state->hwndFrame, WM_CLOSE);
            else if (a == 2)
                KVC_customizeKeyboard();
            else
                post(state->hwndFrame, WM_TOGGLE_FULLSCREEN);
            break;
        case INPUT_MOUSE:
            paint.mouseAt(a, b);
            break;
        case INPUT_BUTTON_DOWN:
            paint.buttonDown(a);
            break;
        case INPUT_BUTTON_UP:
            paint.buttonUp(a);
            break;
        default:
            break;
    }
}

void fillRamp() {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            vidbuf32[y * kWidth + x] = static_cast<uint32_t>(y * 255 / kHeight) |
                                       (static_cast<uint32_t>((kWidth - x) * 255 / kWidth) << 16);
}

const char kHelp[] =
    "usage: tindrel [--help | --version]\n\n"
    "The Zentravo sample: a 640 x 480 colour ramp in a window titled \"Zentravo Library Test\".\n"
    "Paint on it with a mouse button held. Keys: Esc ends, 1 opens the key-definition dialogs,\n"
    "any other key switches between the window and full screen. Key definitions are kept in\n"
    "TINDREL.INI and the library's log in kvc_debug.log, both in the current folder.\n"
    "PLATFORM_MACHINE names its machine, PLATFORM_DISPLAY (sdl, none, auto) how it is shown;\n"
    "platformctl drives it from outside.\n";

}  // namespace

int main(int argc, char** argv) {
    if (const int status = zentravo::answerStandardOptions(argc, argv, "tindrel", kHelp);
        status >= 0)
        return status;
    ClientEvents events = {nullptr, windowOpen, handleInput, windowClose, nullptr};
    const int32_t started =
        KVC_init(kWidth, kHeight, 32, 0, 0, 0, kWidth - 1, kHeight - 1, &events,
                 "Zentravo Library Test", "Zentravo Library Test", &allowed_modes[0][0], 60, 1, 0);
    // A session that did not start has no window: windowClose would never come and the frame
    // loop would run for ever, so say why and end instead.
    if (started != 0) {
        std::fprintf(stderr,
                     "tindrel: the library could not start (result %d); kvc_debug.log says why\n",
                     static_cast<int>(started));
        KVC_waitForShutdown();
        return 1;
    }
    vidbuf32 = reinterpret_cast<uint32_t*>(KVC_clientState()->frameBuffer.get());
    fillRamp();
    paint.setFrame(vidbuf32);
    KVC_setTimingMode(0);
    KVC_setFrameRate(30);
    KVC_setMaxFrameSkip(0);
    post(KVC_clientState()->hwndClient, WM_PRESENT);

    while (windowClosed == 0) {
        KVC_flushUserInput();
        KVC_blockUntilFrameReady();
        KVC_advanceFrame(0);
        post(KVC_clientState()->hwndClient, WM_PRESENT);
    }

    KVC_setFrameRate(0);
    KVC_waitForShutdown();
    return 0;
}
