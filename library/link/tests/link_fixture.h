// What the tests of the library's link with the real kavrith share: waiting for conditions and
// for the server's end, reading the log and the server's mode surface, and a fixture that opens a
// session and closes it (and its server) after each test.
#pragma once

#include <kavrith/protocol.h>
#include <platform/fullscreen.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "process_usage.h"
#include "session_test_support.h"
#include "state/client.h"
#include "state/frame_format.h"

using namespace zentravo;

namespace link_test {

using namespace session_test;
using namespace std::chrono_literals;
using process_usage::newThreads;
using process_usage::threadIds;

// Waits until the condition holds (the listener, the server and the display thread act on their
// own threads); false when it never did.
inline bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        DosSleep(5);
    }
    return true;
}

// The server process (host pid) has ended, or there was none.
inline bool serverEnded(PID server) {
    return !server || waitFor([server] { return ::kill(static_cast<pid_t>(server), 0) != 0; });
}

inline bool logHas(const std::string& text) {
    const auto lines = logLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l == text; });
}

inline std::vector<std::string> logLinesStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& line : logLines())
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// A copy of the server's mode surface ("RGB4" on 32-bit modes: bytes red, green, blue, spare).
struct ModeShot {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    // The frame position the pixel at (x, y) shows; {-1, -1} when the shot has no such pixel
    // (the mode could not be read), so a failed read fails the comparison instead of the test.
    Position name(uint32_t x, uint32_t y) const {
        if (x >= width || y >= height) return {-1, -1};
        const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
        return {p[0] | (p[2] & 0xF) << 8, p[1] | (p[2] >> 4) << 8};
    }
};
inline ModeShot readMode(ULONG session) {
    ModeShot shot;
    platform::FullScreenSurface s;
    if (!platform::fullScreenSurface(session, &s) || s.bitsPerPixel != 32 ||
        !platform::mapFullScreenSurface(s.address))
        return shot;
    shot.width = s.width;
    shot.height = s.height;
    shot.pixels.resize(static_cast<size_t>(s.width) * s.height * 4);
    for (uint32_t y = 0; y < s.height; ++y)
        std::memcpy(shot.pixels.data() + static_cast<size_t>(y) * s.width * 4,
                    s.pixels + static_cast<size_t>(y) * s.pitchBytes, s.width * 4);
    platform::releaseFullScreenSurface(s.address);
    return shot;
}

// A copy of the server's mode surface in any depth, with the realised palette of an 8-bit mode.
struct ModeSurface {
    uint32_t width = 0, height = 0, bitsPerPixel = 0;
    std::vector<uint8_t> pixels;    // rows top to bottom, no padding
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    // The colour of pixel (x, y) as 0x00RRGGBB: through the palette on an 8-bit mode, from the
    // bytes red, green, blue on a 32-bit one ("RGB4"); 0xFF000000 outside or on other depths.
    uint32_t colourAt(uint32_t x, uint32_t y) const {
        if (x >= width || y >= height) return 0xFF000000u;
        const size_t at = static_cast<size_t>(y) * width + x;
        if (bitsPerPixel == 8) return palette[pixels[at]];
        if (bitsPerPixel != 32) return 0xFF000000u;
        const uint8_t* p = pixels.data() + at * 4;
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
};
inline ModeSurface readModeSurface(ULONG session) {
    ModeSurface shot;
    platform::FullScreenSurface s;
    if (!platform::fullScreenSurface(session, &s) || !platform::mapFullScreenSurface(s.address))
        return shot;
    shot.width = s.width;
    shot.height = s.height;
    shot.bitsPerPixel = s.bitsPerPixel;
    const size_t rowBytes = static_cast<size_t>(s.width) * (s.bitsPerPixel / 8);
    shot.pixels.resize(rowBytes * s.height);
    for (uint32_t y = 0; y < s.height; ++y)
        std::memcpy(shot.pixels.data() + y * rowBytes,
                    s.pixels + static_cast<size_t>(y) * s.pitchBytes, rowBytes);
    shot.palette.assign(s.palette, s.palette + 256);
    platform::releaseFullScreenSurface(s.address);
    return shot;
}

// Presents until one that was posted after this call has been carried out: a present that an
// earlier change or switch posted may still be under way and post presentSem first.
inline bool presentTwice() {
    return presentAndWait() && presentAndWait();
}

class Link : public ::testing::Test {
  protected:
    int32_t open(int32_t width, int32_t height, int32_t x2, int32_t y2, const int32_t* modes,
                 int32_t depth = 32, const char* className = "LinkTest", uint32_t formatFlags = 0) {
        static const ClientEvents events{};
        const int32_t rc = KVC_init(width, height, depth, formatFlags, 0, 0, x2, y2, &events,
                                    className, "Link test", modes, 60, 0, 0);
        if (rc == 0) {
            if (!sem_) DosCreateEventSem(nullptr, &sem_, 0, FALSE);
            sharedStore(cs().presentSem, sem_);
        }
        return rc;
    }
    void TearDown() override {
        const PID server = sharedLoad(cs().serverPid);
        if (!recordIsZero()) KVC_shutdown();
        // The next test's server needs the command queue's name: this one must be gone.
        EXPECT_TRUE(serverEnded(server));
        if (sem_) DosCloseEventSem(sem_);
        sem_ = 0;
    }

    static ClientState& cs() { return *KVC_clientState(); }
    static bool inFront() { return sharedLoad(cs().fullScreenActive) != 0; }
    // The toggle, carried out by the display thread before this returns.
    static void toggle() {
        WinSendMsg(sharedLoad(cs().hwndClient), WM_TOGGLE_FULLSCREEN, nullptr, nullptr);
    }
    static bool toggleTo(bool front) {
        toggle();
        return waitFor([front] { return inFront() == front; });
    }
    // The link's listener thread has made its ready semaphore: it does so on its own time, after
    // the switch has already reached the mode, so a count of the machine's objects waits for it.
    static bool listenerReady(const char* className) {
        char name[80] = {};
        Kavrith_clientObjectName(KAVRITH_LISTENER_READY_SEM_PREFIX, className, name, sizeof name);
        return waitFor([&name] {
            HEV ready = 0;
            if (DosOpenEventSem(name, &ready) != NO_ERROR) return false;
            DosCloseEventSem(ready);
            return true;
        });
    }
    // Every mode pixel in [x0, x0 + w) x [y0, y0 + h) shows the frame pixel that source(x, y)
    // names.
    static int mismatches(const ModeShot& shot, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h,
                          const std::function<Position(uint32_t, uint32_t)>& source) {
        int bad = 0;
        for (uint32_t y = y0; y < y0 + h; ++y)
            for (uint32_t x = x0; x < x0 + w; ++x) {
                const Position got = shot.name(x, y);
                const Position want = source(x, y);
                if (got.x != want.x || got.y != want.y) ++bad;
            }
        return bad;
    }

    HEV sem_ = 0;
};

}  // namespace link_test
