// What the PM tests share: a machine of their own, PM initialised for the test's thread, a
// window class that records every message it gets (the shared message recorder), and pumping
// the queue until it is empty.
#pragma once

#include <gtest/gtest.h>
#include <platform/desktop.h>
#include <platform/pm.h>
#include <testing/message_pump.h>
#include <testing/message_recorder.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace pmtest {

inline void chooseMachine(const char* name) {
    testing_support::useOwnMachine(name);
}

using testing_support::Received;
using testing_support::recordingProc;
using Recorder = testing_support::MessageRecorder;

inline constexpr const char* kRecordingClass = "PmTestRecorder";

// The shared message pump, under the name the PM tests use.
inline void pump(HAB hab) {
    testing_support::pumpMessages(hab);
}

// PM for the test's thread, torn down after each test so every test starts on a fresh desktop.
class PmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hab = WinInitialize(0);
        ASSERT_NE(hab, 0u) << "WinInitialize failed: " << WinGetLastError(0);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, 0u);
        ASSERT_TRUE(WinRegisterClass(hab, kRecordingClass, recordingProc, CS_SIZEREDRAW, 8));
        Recorder::get().clear();
        Recorder::get().setHandler(nullptr);
    }
    void TearDown() override {
        Recorder::get().setHandler(nullptr);
        if (hmq) WinDestroyMsgQueue(hmq);
        if (hab) WinTerminate(hab);
    }

  public:
    // A top-level window of the recording class, shown.
    HWND topWindow(LONG x, LONG y, LONG cx, LONG cy) {
        return WinCreateWindow(HWND_DESKTOP, kRecordingClass, "", WS_VISIBLE, x, y, cx, cy, 0,
                               HWND_TOP, 0, nullptr, nullptr);
    }
    // A shown standard frame with a recording client; the frame's rectangle is (x, y, cx, cy).
    HWND frameWindow(ULONG fcf, LONG x, LONG y, LONG cx, LONG cy, HWND* client,
                     const char* title = "Test frame") {
        HWND frame =
            WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, kRecordingClass, title, 0, 0, 1, client);
        if (frame) WinSetWindowPos(frame, HWND_TOP, x, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        return frame;
    }
    void pumpAll() { pump(hab); }

    HAB hab = 0;
    HMQ hmq = 0;
};

// The window's visible region, in window coordinates, left to right then top to bottom.
inline std::vector<RECTL> visibleRects(HWND hwnd) {
    HPS ps = WinGetPS(hwnd);
    if (!ps) return {};
    HRGN rgn = GpiCreateRegion(ps, 0, nullptr);
    std::vector<RECTL> out;
    if (WinQueryVisibleRegion(hwnd, rgn) != RGN_ERROR) {
        RGNRECT control{1, 0, 0, RECTDIR_LFRT_TOPBOT};
        GpiQueryRegionRects(ps, rgn, nullptr, &control, nullptr);
        out.resize(control.crcReturned);
        control = RGNRECT{1, static_cast<ULONG>(out.size()), 0, RECTDIR_LFRT_TOPBOT};
        if (!out.empty()) GpiQueryRegionRects(ps, rgn, nullptr, &control, out.data());
        out.resize(control.crcReturned);
    }
    GpiDestroyRegion(ps, rgn);
    WinReleasePS(ps);
    return out;
}

// Rectangles as comparable tuples.
inline bool sameRect(const RECTL& a, const RECTL& b) {
    return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

}  // namespace pmtest

inline std::ostream& operator<<(std::ostream& o, const RECTL& r) {
    return o << "(" << r.xLeft << "," << r.yBottom << "," << r.xRight << "," << r.yTop << ")";
}
inline bool operator==(const RECTL& a, const RECTL& b) {
    return pmtest::sameRect(a, b);
}
