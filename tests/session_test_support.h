// What the headless end-to-end tests of the library share: a machine and a working folder of
// their own, a frame whose every pixel names its own position, presenting and waiting for the
// present, and reading the client area back from the desktop screen.
#pragma once

#include <gtest/gtest.h>
#include <platform/dive.h>
#include <platform/dos.h>
#include <platform/pm.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "internal/desktop_screen.h"
#include "state/client.h"
#include "zentravo.h"

using namespace zentravo;

namespace session_test {

// A machine and an empty working folder for this program (the log lands there).
inline std::string enterMachine(const char* name, const char* screen) {
    testing_support::MachineOptions options;
    if (screen) options.set("PLATFORM_SCREEN", screen);
    return testing_support::useOwnMachine(name, options.ownFolder()).folder;
}

inline std::vector<std::string> logLines() {
    std::ifstream in("kvc_debug.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Byte by byte through atomic loads: the display thread may still be storing into the record
// (with atomic stores) while a test looks.
inline bool recordIsZero() {
    auto* bytes = reinterpret_cast<unsigned char*>(KVC_clientState());
    for (size_t i = 0; i < sizeof(ClientState); ++i)
        if (std::atomic_ref<unsigned char>(bytes[i]).load() != 0) return false;
    return true;
}

// A 32-bit frame pixel that names its position: red = x low byte, green = y low byte, blue =
// the high nibbles of both. Positions below 4096 decode exactly.
struct Position {
    int32_t x, y;
};
inline void namePixel(uint8_t* p, int32_t x, int32_t y, bool blueFirst) {
    const uint8_t red = x & 0xFF, green = y & 0xFF;
    const uint8_t blue = static_cast<uint8_t>((x >> 8 & 0xF) | (y >> 8 & 0xF) << 4);
    p[0] = blueFirst ? blue : red;
    p[1] = green;
    p[2] = blueFirst ? red : blue;
    p[3] = 0;
}
// shift moves every name, so two frames drawn with different shifts differ everywhere.
inline void drawNamedFrame(bool blueFirst, int32_t shift = 0) {
    ClientState* cs = KVC_clientState();
    uint8_t* frame = cs->frameBuffer;
    for (int32_t y = 0; y < cs->frameHeight; ++y)
        for (int32_t x = 0; x < cs->frameWidth; ++x)
            namePixel(frame + (static_cast<size_t>(y) * cs->frameWidth + x) * 4, x + shift,
                      y + shift, blueFirst);
}

// Waits until the display thread has nothing left to do, then draws: the client must not draw
// while a blit reads the frame (the window may still have a paint to do after a change).
inline bool settle();
inline bool drawWhenIdle(bool blueFirst, int32_t shift = 0) {
    if (!settle()) return false;
    DosRequestMutexSem(sessionLocks.offsetMaps, SEM_INDEFINITE_WAIT);
    drawNamedFrame(blueFirst, shift);
    DosReleaseMutexSem(sessionLocks.offsetMaps);
    return true;
}

// The desktop screen is "BGR4" in these tests.
inline const platform::ScreenSurface& screen() {
    return *platform::desktopScreen();
}
inline const uint8_t* screenPixel(int32_t x, int32_t y) {
    const auto& s = screen();
    return s.pixels + static_cast<size_t>(y) * s.pitchBytes + static_cast<size_t>(x) * 4;
}

// The client area's pixels, copied while no blit runs (every blit holds sessionLocks.offsetMaps).
struct ClientShot {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // "BGR4", rows top to bottom
    const uint8_t* at(int32_t i, int32_t j) const {
        return pixels.data() + (static_cast<size_t>(j) * width + i) * 4;
    }
    Position name(int32_t i, int32_t j) const {
        const uint8_t* p = at(i, j);
        return {p[2] | (p[0] & 0xF) << 8, p[1] | (p[0] >> 4) << 8};
    }
    uint32_t word(int32_t i, int32_t j) const {
        uint32_t w;
        std::memcpy(&w, at(i, j), 4);
        return w & 0xFFFFFF;
    }
};
inline ClientShot grab() {
    const ClientState& c = *KVC_clientState();
    ClientShot shot;
    DosRequestMutexSem(sessionLocks.offsetMaps, SEM_INDEFINITE_WAIT);
    shot.width = c.windowWidth;
    shot.height = c.windowHeight;
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height * 4);
    for (int32_t j = 0; j < shot.height; ++j)
        std::memcpy(shot.pixels.data() + static_cast<size_t>(j) * shot.width * 4,
                    screenPixel(c.windowX, c.windowY + j), static_cast<size_t>(shot.width) * 4);
    DosReleaseMutexSem(sessionLocks.offsetMaps);
    return shot;
}

// Posts WM_PRESENT and waits until it has been carried out (presentSem must be set).
inline bool presentAndWait(ULONG timeoutMs = 10000) {
    ClientState* cs = KVC_clientState();
    ULONG count = 0;
    DosResetEventSem(cs->presentSem, &count);
    if (!WinPostMsg(cs->hwndClient, WM_PRESENT, nullptr, nullptr)) return false;
    return DosWaitEventSem(cs->presentSem, timeoutMs) == NO_ERROR;
}
// Two presents in a row: whatever the window was asked before the first (sizing, moving, a new
// visible region) has been handled before the second is shown; then any paint still due.
inline bool settle() {
    if (!presentAndWait() || !presentAndWait()) return false;
    // A paint that PM makes from the window's update region comes after every posted message:
    // wait until it has been handled too (its default processing empties the region).
    RECTL r;
    for (int i = 0; i < 5000; ++i) {
        if (!WinQueryUpdateRect(KVC_clientState()->hwndClient, &r)) return true;
        DosSleep(1);
    }
    return false;
}

}  // namespace session_test
