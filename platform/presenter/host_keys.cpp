// Host key to PM scan code: the keyboard's set-1 codes for the main block, PM's own codes
// 0x5A-0x6E for the keys that the keyboard sends with a prefix (keypad Enter and /, the right
// modifiers, the grey cursor block, Print Screen, Pause).
#include "host_keys.h"

#include <SDL2/SDL_scancode.h>

#include <array>

namespace platform::presenter {
namespace {

struct HostKey {
    SDL_Scancode host;
    uint8_t scan;
};

constexpr HostKey kHostKeys[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},  // the key the table calls "Tilde"
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_SYSREQ, 84},
    // The extra key of 102-key keyboards has set-1 code 0x56, which the table leaves unnamed.
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 90},
    {SDL_SCANCODE_RCTRL, 91},
    {SDL_SCANCODE_KP_DIVIDE, 92},
    {SDL_SCANCODE_PRINTSCREEN, 93},
    {SDL_SCANCODE_RALT, 94},
    {SDL_SCANCODE_PAUSE, 95},
    {SDL_SCANCODE_HOME, 96},
    {SDL_SCANCODE_UP, 97},
    {SDL_SCANCODE_PAGEUP, 98},
    {SDL_SCANCODE_LEFT, 99},
    {SDL_SCANCODE_RIGHT, 100},
    {SDL_SCANCODE_END, 101},
    {SDL_SCANCODE_DOWN, 102},
    {SDL_SCANCODE_PAGEDOWN, 103},
    {SDL_SCANCODE_INSERT, 104},
    {SDL_SCANCODE_DELETE, 105},
    // Break is Ctrl+Pause on the host, which SDL reports as Pause: PM sees Ctrl and Pause.
};

constexpr std::array<uint8_t, SDL_NUM_SCANCODES> buildHostTable() {
    std::array<uint8_t, SDL_NUM_SCANCODES> table{};
    for (const HostKey& k : kHostKeys) table[k.host] = k.scan;
    return table;
}
constexpr auto kHostTable = buildHostTable();

// The PM scan codes whose MGL key code differs from the scan code: the keypad, the grey
// cursor block and the right-hand modifiers.
struct MglException {
    uint8_t scan;
    uint8_t mgl;
};
constexpr MglException kMglExceptions[] = {
    {71, 104}, {72, 100}, {73, 106}, {75, 98},  {77, 99},  {79, 105}, {80, 101},
    {81, 107}, {82, 102}, {83, 103}, {90, 96},  {91, 108}, {92, 97},  {93, 84},
    {94, 109}, {96, 71},  {97, 72},  {98, 73},  {99, 75},  {100, 77}, {101, 79},
    {102, 80}, {103, 81}, {104, 82}, {105, 83},
};
constexpr uint8_t kLastPmScan = 110;

}  // namespace

uint8_t pmScanFromHost(int sdlScancode) {
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return kHostTable[static_cast<size_t>(sdlScancode)];
}

uint8_t mglKeyFromPmScan(uint8_t scan) {
    if (scan > kLastPmScan) return 0;
    for (const MglException& e : kMglExceptions)
        if (e.scan == scan) return e.mgl;
    return scan;
}

}  // namespace platform::presenter
