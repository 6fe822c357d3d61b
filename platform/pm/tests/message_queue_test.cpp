// Message queues across threads: order of posted messages, sending to another thread's window
// (waiting for the answer, handling sends to the waiting thread meanwhile), the quit message,
// the frame passing messages to its client, and the ends of a wait.
#include <platform/dos.h>
#include <testing/pm_test_support.h>

#include <atomic>
#include <chrono>

namespace {

// The fixture's thread owns one queue, and helper threads call WinInitialize, create their own
// queue and then a window, whose messages run on that thread. Posted messages wait for the owner's
// loop, while a send to another thread blocks until that thread answers or its queue ends. The
// shared Recorder notes each message with the thread it ran on, and a handler set there can supply
// the answer. Flags and short sleeps bring the threads into the state a test needs before the step
// under test.
const bool machineChosen = (pmtest::chooseMachine("pm-queue"), true);

using pmtest::PmTest;
using pmtest::Recorder;

// Private message numbers start here; tests add small offsets to tell senders or steps apart.
constexpr ULONG kProbe = WM_USER + 0x100;

// A thread with PM, a message queue and one recording window, running its message loop.
class WindowThread {
  public:
    // The window is created on the new thread because its messages are handled by the thread that
    // made it. The constructor returns only once the window exists, so hwnd() and id() can be used
    // straight away.
    WindowThread() {
        thread_ = std::thread([this] {
            HAB hab = WinInitialize(0);
            HMQ hmq = WinCreateMsgQueue(hab, 0);
            hwnd_ = WinCreateWindow(HWND_DESKTOP, pmtest::kRecordingClass, "", 0, 0, 0, 10, 10, 0,
                                    HWND_TOP, 0, nullptr, nullptr);
            id_ = std::this_thread::get_id();
            // Stored last: id_ is a plain member, and this atomic store is what makes it visible
            // to the constructor that waits for the flag. Setting it earlier would let id() be
            // read during the write.
            ready_ = true;
            QMSG q;
            while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
        });
        while (!ready_) std::this_thread::yield();
    }
    // WM_QUIT makes WinGetMsg return FALSE, which ends the loop and lets the thread destroy its
    // queue. The join has to follow, since destroying a std::thread that is still joinable ends
    // the program.
    ~WindowThread() {
        WinPostMsg(hwnd_, WM_QUIT, nullptr, nullptr);
        thread_.join();
    }
    HWND hwnd() const { return hwnd_; }
    std::thread::id id() const { return id_; }

  private:
    // Started in the constructor's body, when the members declared after it are already
    // initialised, so the new thread may write to them.
    std::thread thread_;
    std::atomic<bool> ready_{false};
    std::atomic<HWND> hwnd_{0};
    std::thread::id id_;
};

// Each poster uses its own message number, kProbe + t, and counts 0 to 199 in mp1. Order is
// checked per sender; how the four streams interleave is left open.
TEST_F(PmTest, PostedMessagesKeepEachSendersOrder) {
    HWND w = topWindow(0, 0, 10, 10);
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([w, t] {
            // A refused post is tried again so that no number is lost. Reading starts only after
            // the join, so the queue must be able to hold all 800 messages.
            for (int i = 0; i < kEach; ++i)
                while (!WinPostMsg(w, kProbe + static_cast<ULONG>(t),
                                   MPFROMLONG(static_cast<ULONG>(i)), nullptr))
                    std::this_thread::yield();
        });
    for (auto& p : posters) p.join();
    std::vector<int> next(kThreads, 0);
    QMSG q;
    // The filter range includes both ends and covers the four posters' numbers, leaving other
    // waiting messages alone.
    while (WinPeekMsg(hab, &q, 0, kProbe, kProbe + kThreads - 1, PM_REMOVE)) {
        int t = static_cast<int>(q.msg - kProbe);
        EXPECT_EQ(LONGFROMMP(q.mp1), static_cast<ULONG>(next[t])) << "thread " << t;
        // Continues from the number received, not from the one expected, so a single gap is
        // reported once and not again for every later message.
        next[t] = static_cast<int>(LONGFROMMP(q.mp1)) + 1;
    }
    // The last number from each poster is 199, which leaves its counter at 200.
    EXPECT_EQ(next, std::vector<int>(kThreads, kEach));
}

TEST_F(PmTest, SendToAnotherThreadWaitsForItsAnswer) {
    // Setting handled makes the returned value the answer to the message. The handler is installed
    // before the other thread starts and ignores everything but the probe, as that window's
    // creation messages may pass through it too.
    Recorder::get().setHandler([](HWND, ULONG msg, MPARAM mp1, MPARAM, bool* handled) -> MRESULT {
        if (msg != kProbe) return nullptr;
        *handled = true;
        // The delay makes a send that does not wait show up: it would return before 42 exists.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return MRFROMLONG(LONGFROMMP(mp1) * 2);
    });
    WindowThread other;
    MRESULT r = WinSendMsg(other.hwnd(), kProbe, MPFROMLONG(21), nullptr);
    EXPECT_EQ(LONGFROMMR(r), 42u);
    auto got = Recorder::get().of(kProbe);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].thread, other.id());
}

// The probe carries 4 to the other thread, which sends 4 back to this thread's window. This thread
// is inside WinSendMsg at that time and must answer 4 * 10 = 40 from there; the other thread adds
// 1 and returns 41. If a waiting sender did not handle incoming sends, both threads would wait for
// each other for ever.
TEST_F(PmTest, WaitingSenderHandlesWhatIsSentToIt) {
    HWND mine = topWindow(0, 0, 10, 10);
    Recorder::get().setHandler(
        [mine](HWND h, ULONG msg, MPARAM mp1, MPARAM, bool* handled) -> MRESULT {
            if (msg == kProbe && h != mine) {
                // The other thread asks the waiting thread's window before answering.
                *handled = true;
                return MRFROMLONG(LONGFROMMR(WinSendMsg(mine, kProbe + 1, mp1, nullptr)) + 1);
            }
            if (msg == kProbe + 1) {
                *handled = true;
                return MRFROMLONG(LONGFROMMP(mp1) * 10);
            }
            return nullptr;
        });
    WindowThread other;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(other.hwnd(), kProbe, MPFROMLONG(4), nullptr)), 41u);
    auto inner = Recorder::get().of(kProbe + 1);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].thread, std::this_thread::get_id());
}

TEST_F(PmTest, SendOnTheSameThreadRunsBeforeWhatIsPosted) {
    HWND w = topWindow(0, 0, 10, 10);
    WinPostMsg(w, kProbe, MPFROMLONG(1), nullptr);
    // A send within one thread calls the window procedure directly, so it overtakes the message
    // already posted: 2 is recorded before 1.
    WinSendMsg(w, kProbe, MPFROMLONG(2), nullptr);
    EXPECT_EQ(Recorder::get().of(kProbe).size(), 1u);  // the send, at once
    pumpAll();
    auto got = Recorder::get().of(kProbe);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].mp1, 2u);
    EXPECT_EQ(got[1].mp1, 1u);
}

TEST_F(PmTest, CloseEndsTheMessageLoop) {
    HWND w = topWindow(0, 0, 10, 10);
    WinPostMsg(w, WM_CLOSE, nullptr, nullptr);
    QMSG q;
    int dispatched = 0;
    while (WinGetMsg(hab, &q, 0, 0, 0)) {
        WinDispatchMsg(hab, &q);
        // Stops the test if WM_QUIT does not arrive, instead of looping for ever.
        ASSERT_LT(++dispatched, 100);
    }
    // WinGetMsg fills in q even when it returns FALSE, so the message that ended the loop can be
    // examined here.
    EXPECT_EQ(q.msg, WM_QUIT);
    EXPECT_EQ(q.hwnd, w);
    EXPECT_EQ(Recorder::get().of(WM_CLOSE, w).size(), 1u);
}

TEST_F(PmTest, FramePassesCloseAndPrivateMessagesToItsClient) {
    HWND client = 0;
    HWND frame =
        frameWindow(FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER, 50, 50, 300, 200, &client);
    ASSERT_NE(client, 0u);
    const ULONG privateMsgs[] = {WM_USER, WM_USER + 1, WM_USER + 0x1004};
    // Each message carries its own number in mp1, which shows that the frame hands on the
    // parameters as well as the message.
    for (ULONG m : privateMsgs) WinPostMsg(frame, m, MPFROMLONG(m), nullptr);
    WinPostMsg(frame, WM_CLOSE, nullptr, nullptr);
    QMSG q;
    while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
    for (ULONG m : privateMsgs) {
        auto got = Recorder::get().of(m, client);
        ASSERT_EQ(got.size(), 1u) << std::hex << m;
        EXPECT_EQ(got[0].mp1, m);
    }
    EXPECT_EQ(Recorder::get().of(WM_CLOSE, client).size(), 1u);
    EXPECT_EQ(q.msg, WM_QUIT);
    EXPECT_EQ(q.hwnd, client);  // the client's default processing posted it
}

TEST_F(PmTest, KilledThreadLeavesWinGetMsg) {
    // Static because the thread function is a lambda without captures, as the conversion to a
    // plain function pointer requires. The value outlives the test, so it is reset below for
    // repeated runs.
    static std::atomic<int> state{0};
    state = 0;
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(
                  &tid,
                  [](ULONG) {
                      HAB h = WinInitialize(0);
                      HMQ q = WinCreateMsgQueue(h, 0);
                      state = 1;
                      QMSG m;
                      while (WinGetMsg(h, &m, 0, 0, 0)) WinDispatchMsg(h, &m);
                      state = 2;
                      WinDestroyMsgQueue(q);
                      WinTerminate(h);
                  },
                  0, 0, 65536),
              NO_ERROR);
    while (state != 1) std::this_thread::yield();
    // Killing the thread is expected to make its WinGetMsg return FALSE, not to stop the thread on
    // the spot, so it still reaches state 2 and cleans up its own queue.
    ASSERT_EQ(DosKillThread(tid), NO_ERROR);
    // Once this returns the thread has ended, so state can no longer change.
    ASSERT_EQ(DosWaitThread(&tid, 0), NO_ERROR);
    EXPECT_EQ(state, 2);
}

TEST_F(PmTest, SendToAQueueThatEndsAnswersZero) {
    std::atomic<HWND> w{0};
    std::atomic<bool> sending{false};
    std::thread owner([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        w = WinCreateWindow(HWND_DESKTOP, pmtest::kRecordingClass, "", 0, 0, 0, 10, 10, 0, HWND_TOP,
                            0, nullptr, nullptr);
        while (!sending) std::this_thread::yield();
        // The flag is set just before the send because the sender blocks inside it; the pause
        // gives the send time to arrive and start waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        WinDestroyMsgQueue(q);  // without reading the sent message
        WinTerminate(h);
    });
    while (!w) std::this_thread::yield();
    sending = true;
    // Destroying the owner's queue must release the sender with a zero answer. The window
    // procedure did not run, so nothing is recorded.
    EXPECT_EQ(WinSendMsg(w, kProbe, MPFROMLONG(5), nullptr), nullptr);
    owner.join();
    EXPECT_TRUE(Recorder::get().of(kProbe).empty());
    EXPECT_FALSE(WinIsWindow(hab, w));
}

// A thread that ends without destroying its windows takes them along; the windows they covered
// hear of it like of any other change.
TEST_F(PmTest, WindowsOfAThreadThatEndsGoWithIt) {
    HWND below = topWindow(0, 0, 300, 300);
    WinSetVisibleRegionNotify(below, TRUE);
    std::atomic<HWND> theirs{0};
    std::thread([&] {
        HAB h = WinInitialize(0);
        // Deliberately has no matching WinDestroyMsgQueue or WinTerminate: the end of the thread
        // alone must remove the window.
        WinCreateMsgQueue(h, 0);
        theirs = WinCreateWindow(HWND_DESKTOP, pmtest::kRecordingClass, "", WS_VISIBLE, 50, 50, 100,
                                 100, 0, HWND_TOP, 0, nullptr, nullptr);
        // Its first change sent to our window while we were not reading yet: answered below.
    }).detach();
    // Picks out the visible region messages of the lower window in order. Each change gives a
    // pair, WM_VRNDISABLED then WM_VRNENABLED, so one window coming and going makes four.
    auto vrnOfBelow = [below] {
        std::vector<ULONG> vrn;
        for (auto& m : Recorder::get().all())
            if (m.hwnd == below && (m.msg == WM_VRNDISABLED || m.msg == WM_VRNENABLED))
                vrn.push_back(m.msg);
        return vrn;
    };
    // Keep answering what the ending thread's changes send to our window until all is done.
    for (int i = 0; i < 5000 && vrnOfBelow().size() < 4; ++i) {
        // The other thread's changes are sent to our window and wait for an answer, so this thread
        // must keep pumping; joining the other thread instead could block both. The number of
        // rounds is limited so that a missing notification fails the test rather than hanging it.
        pumpAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(theirs, 0u);
    EXPECT_FALSE(WinIsWindow(hab, theirs));
    EXPECT_EQ(pmtest::visibleRects(below), (std::vector<RECTL>{{0, 0, 300, 300}}));
    // Covered when the window came, uncovered when it went.
    EXPECT_EQ(vrnOfBelow(),
              (std::vector<ULONG>{WM_VRNDISABLED, WM_VRNENABLED, WM_VRNDISABLED, WM_VRNENABLED}));
    EXPECT_TRUE(Recorder::get().of(WM_DESTROY, theirs).empty());  // its thread was gone
}

TEST_F(PmTest, FiltersPickMatchingMessages) {
    // Hidden windows: nothing to paint, so only the posted messages wait.
    auto hidden = [] {
        return WinCreateWindow(HWND_DESKTOP, pmtest::kRecordingClass, "", 0, 0, 0, 10, 10, 0,
                               HWND_TOP, 0, nullptr, nullptr);
    };
    HWND a = hidden();
    HWND b = hidden();
    WinPostMsg(a, kProbe, nullptr, nullptr);
    WinPostMsg(b, kProbe + 1, nullptr, nullptr);
    WinPostMsg(a, kProbe + 2, nullptr, nullptr);
    QMSG q;
    // Filtering by window finds b's message although one for a was posted earlier; 0, 0 means no
    // restriction on message numbers.
    ASSERT_TRUE(WinPeekMsg(hab, &q, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.msg, kProbe + 1);
    // PM_NOREMOVE leaves kProbe + 2 in the queue, so the unfiltered read that follows still gets
    // the older kProbe first.
    ASSERT_TRUE(WinPeekMsg(hab, &q, 0, kProbe + 2, kProbe + 2, PM_NOREMOVE));
    EXPECT_EQ(q.msg, kProbe + 2);
    ASSERT_TRUE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.msg, kProbe);
    EXPECT_FALSE(WinPeekMsg(hab, &q, b, 0, 0, PM_REMOVE));
}

struct BadCall {
    const char* name;
    // Returns true if the PM call succeeded, so each entry has to return false.
    std::function<bool()> call;
    ERRORID error;
};

TEST_F(PmTest, BadCallsFailWithTheirError) {
    const BadCall calls[] = {
        {"post to no window",
         [] { return WinPostMsg(0x7777770, kProbe, nullptr, nullptr) != FALSE; },
         PMERR_INVALID_HWND},
        {"send to no window",
         [] { return WinSendMsg(0x7777770, kProbe, nullptr, nullptr) != nullptr; },
         PMERR_INVALID_HWND},
        {"unknown class",
         [] {
             return WinCreateWindow(HWND_DESKTOP, "NoSuchClass", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0,
                                    nullptr, nullptr) != 0;
         },
         PMERR_CLASS_NOT_FOUND},
        {"second queue", [this] { return WinCreateMsgQueue(hab, 0) != 0; },
         PMERR_MSG_QUEUE_ALREADY_EXISTS},
        {"reserved class name",
         [this] { return WinRegisterClass(hab, "#1", pmtest::recordingProc, 0, 0) != 0; },
         PMERR_PARAMETER_OUT_OF_RANGE},
    };
    for (const BadCall& c : calls) {
        // Reading the error also clears it, so nothing left by the previous entry can be taken for
        // this one's.
        WinGetLastError(hab);
        EXPECT_FALSE(c.call()) << c.name;
        // The severity is in the high word and the error code in the low word; the table lists the
        // code alone.
        EXPECT_EQ(WinGetLastError(hab), (SEVERITY_ERROR << 16 | c.error)) << c.name;
        EXPECT_EQ(WinGetLastError(hab), 0u) << c.name << ": read once, then cleared";
    }
}

TEST(PmWithoutQueue, GetMsgNeedsAQueue) {
    QMSG q;
    // The queue belongs to a thread, so a new thread that only calls WinInitialize has none.
    std::thread([&] {
        HAB h = WinInitialize(0);
        // FALSE is also what WM_QUIT gives, so a message loop would simply end; the last error
        // tells the two apart.
        EXPECT_FALSE(WinGetMsg(h, &q, 0, 0, 0));
        EXPECT_EQ(WinGetLastError(h) & 0xFFFF, PMERR_NO_MSG_QUEUE);
        WinTerminate(h);
    }).join();
}

}  // namespace
