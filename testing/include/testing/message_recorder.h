// A PM window class that records every message its windows get, from any thread, and answers
// through a handler the test may set; what it does not handle goes to WinDefWindowProc.
#pragma once

#include <platform/pm.h>
#include <testing/recorder.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

struct Received {
    HWND hwnd;
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
    std::thread::id thread;
};

class MessageRecorder : public Recorder<Received> {
  public:
    // The one record that every window of a recording class writes to.
    static MessageRecorder& get() {
        static MessageRecorder recorder;
        return recorder;
    }
    // Messages of one kind (to any window when hwnd is 0).
    std::vector<Received> of(ULONG msg, HWND hwnd = 0) const {
        return where([&](const Received& m) { return m.msg == msg && (!hwnd || m.hwnd == hwnd); });
    }
    // The test's own answers: a handler that sets *handled decides the result.
    using Handler = std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM, bool* handled)>;
    void setHandler(Handler handler) {
        std::lock_guard guard(handlerLock_);
        handler_ = std::move(handler);
    }
    Handler handler() const {
        std::lock_guard guard(handlerLock_);
        return handler_;
    }

  private:
    mutable std::mutex handlerLock_;
    Handler handler_;
};

// The window procedure of a recording class.
inline MRESULT recordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MessageRecorder& recorder = MessageRecorder::get();
    recorder.add({hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2), std::this_thread::get_id()});
    if (auto handler = recorder.handler()) {
        bool handled = false;
        MRESULT result = handler(hwnd, msg, mp1, mp2, &handled);
        if (handled) return result;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace testing_support
