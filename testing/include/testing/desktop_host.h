// Test fixture: this process hosts a fresh desktop with one shown frame window whose client
// records what it receives (from any thread, in the shared message recorder), and a message
// pump that waits for input to be routed.
#pragma once

#include <gtest/gtest.h>
#include <platform/desktop.h>
#include <platform/pm.h>
#include <testing/message_pump.h>
#include <testing/message_recorder.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace presentertest {

// A machine of the test's own. Call before any platform call.
inline std::string chooseMachine(const char* name, const char* display) {
    return testing_support::useOwnMachine(name, display);
}

using Message = testing_support::Received;

class DesktopHost : public ::testing::Test {
  protected:
    void SetUp() override {
        hab = WinInitialize(0);
        ASSERT_NE(hab, 0u);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, 0u);
        testing_support::MessageRecorder::get().setHandler(
            [](HWND, ULONG msg, MPARAM, MPARAM, bool* handled) -> MRESULT {
                *handled = msg == WM_CLOSE;  // the test decides when its window goes
                return nullptr;
            });
        ASSERT_TRUE(
            WinRegisterClass(hab, "PresenterTestClient", testing_support::recordingProc, 0, 0));
        ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "PresenterTestClient",
                                   "Presenter test frame", 0, 0, 1, &client);
        ASSERT_NE(frame, 0u);
        ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, kFrameX, kFrameY, kFrameCx, kFrameCy,
                                    SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE));
        WinSetFocus(HWND_DESKTOP, client);
        pump();
        clear();
    }
    void TearDown() override {
        testing_support::MessageRecorder::get().setHandler(nullptr);
        if (frame) WinDestroyWindow(frame);
        if (hmq) WinDestroyMsgQueue(hmq);
        if (hab) WinTerminate(hab);
    }

    // Dispatches what has arrived, after PM routed every injected event.
    void pump() { testing_support::pumpMessages(hab); }
    // Pumps until a message of the kind reached the window (0: any), or the limit passes.
    std::vector<Message> pumpUntil(ULONG msg, HWND hwnd, size_t count,
                                   std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            pump();
            std::vector<Message> got = of(msg, hwnd);
            if (got.size() >= count || std::chrono::steady_clock::now() > end) return got;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::vector<Message> of(ULONG msg, HWND hwnd) {
        return testing_support::MessageRecorder::get().of(msg, hwnd);
    }
    void clear() { testing_support::MessageRecorder::get().clear(); }
    // The client's lower-left corner on the desktop.
    POINTL clientOrigin() {
        POINTL p{0, 0};
        WinMapWindowPoints(client, HWND_DESKTOP, &p, 1);
        return p;
    }

    static constexpr LONG kFrameX = 100, kFrameY = 200, kFrameCx = 400, kFrameCy = 300;
    HAB hab = 0;
    HMQ hmq = 0;
    HWND frame = 0;
    HWND client = 0;
};

}  // namespace presentertest
