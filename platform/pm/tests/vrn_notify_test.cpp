// WM_VRNDISABLED before and WM_VRNENABLED after every change of a notified window's visible
// region, for each kind of change, with the region still the old one at the first message and
// already the new one at the second.
#include <testing/pm_test_support.h>

namespace {

// Applies a table of window changes to one top-level window and checks the two notifications each
// change brings. The fixture creates that target, turns its notification on and installs a handler
// that stores each message with the placement measured at that moment. The parameterised test
// empties the store, makes one change and compares what was stored with placements taken before
// and after it. Two more tests cover a window with notification off and a window owned by another
// thread.
const bool machineChosen = (pmtest::chooseMachine("pm-vrn"), true);

using pmtest::PmTest;
using pmtest::Recorder;

// Where the window's visible region lies on the desktop: its rectangles and the window's origin.
struct Placement {
    POINTL origin;
    std::vector<RECTL> rects;
    // The origin counts as well as the rectangles, so a move is a change even where the rectangle
    // lists come out equal.
    bool operator==(const Placement& o) const {
        return origin.x == o.origin.x && origin.y == o.origin.y && rects == o.rects;
    }
};
Placement placementOf(HWND hwnd) {
    POINTL o{0, 0};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &o, 1);
    return {o, pmtest::visibleRects(hwnd)};
}

struct Seen {
    ULONG msg;
    Placement region;
};

class VrnTest : public PmTest {
  public:
    void SetUp() override {
        PmTest::SetUp();
        target = topWindow(100, 100, 200, 200);
        ASSERT_NE(target, 0u);
        ASSERT_TRUE(WinSetVisibleRegionNotify(target, TRUE));
        Recorder::get().setHandler([this](HWND h, ULONG msg, MPARAM, MPARAM, bool*) -> MRESULT {
            // Messages of other windows are dropped, so a case can create or move a second window
            // without adding to the list.
            if (h == target && (msg == WM_VRNDISABLED || msg == WM_VRNENABLED)) {
                std::lock_guard g(seenLock);
                // Measuring inside the handler catches the layout as it stands during the message.
                // placementOf takes PM's state lock, which works because changeLayout sends these
                // messages with that lock released.
                seen.push_back({msg, placementOf(h)});
            }
            return nullptr;
        });
    }
    // Hands over the messages stored so far and empties the list, so a call also serves to discard
    // what came earlier.
    std::vector<Seen> take() {
        std::lock_guard g(seenLock);
        auto out = seen;
        seen.clear();
        return out;
    }
    HWND target = 0;
    HWND other = 0;
    std::mutex seenLock;
    std::vector<Seen> seen;
};

struct ChangeCase {
    const char* name;
    std::function<void(VrnTest&)> before;  // arranges the scene; no notification expected
    std::function<void(VrnTest&)> change;
    bool notifies;
};

// The target covers 100 to 300 on both axes. A window of size 100 at 250 therefore hides its
// corner from 250 to 300, while one of size 50 at 600 does not touch it.
const ChangeCase kChanges[] = {
    {"move", nullptr, [](VrnTest& t) { WinSetWindowPos(t.target, 0, 150, 120, 0, 0, SWP_MOVE); },
     true},
    {"size", nullptr, [](VrnTest& t) { WinSetWindowPos(t.target, 0, 0, 0, 50, 60, SWP_SIZE); },
     true},
    {"hide", nullptr, [](VrnTest& t) { WinShowWindow(t.target, FALSE); }, true},
    {"show", [](VrnTest& t) { WinShowWindow(t.target, FALSE); },
     [](VrnTest& t) { WinShowWindow(t.target, TRUE); }, true},
    {"raise", [](VrnTest& t) { t.other = t.topWindow(150, 150, 100, 100); },
     [](VrnTest& t) { WinSetWindowPos(t.target, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER); }, true},
    {"lower under another",
     [](VrnTest& t) {
         t.other = t.topWindow(150, 150, 100, 100);
         // The target has to be on top first; left under the new window, lowering it would change
         // nothing.
         WinSetWindowPos(t.target, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
     },
     [](VrnTest& t) { WinSetWindowPos(t.target, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER); }, true},
    {"another moves over it", [](VrnTest& t) { t.other = t.topWindow(600, 600, 50, 50); },
     [](VrnTest& t) { WinSetWindowPos(t.other, 0, 120, 120, 0, 0, SWP_MOVE); }, true},
    {"another moves off it", [](VrnTest& t) { t.other = t.topWindow(120, 120, 50, 50); },
     [](VrnTest& t) { WinSetWindowPos(t.other, 0, 600, 600, 0, 0, SWP_MOVE); }, true},
    {"created above it", nullptr, [](VrnTest& t) { t.other = t.topWindow(250, 250, 100, 100); },
     true},
    {"destroyed above it", [](VrnTest& t) { t.other = t.topWindow(250, 250, 100, 100); },
     [](VrnTest& t) { WinDestroyWindow(t.other); }, true},
    {"another moves elsewhere", [](VrnTest& t) { t.other = t.topWindow(600, 600, 50, 50); },
     [](VrnTest& t) { WinSetWindowPos(t.other, 0, 700, 500, 0, 0, SWP_MOVE); }, false},
    {"created below it", nullptr,
     [](VrnTest& t) {
         // This overlaps the target from 150 to 300 but goes in at the bottom, so it hides none of
         // it.
         t.other = WinCreateWindow(HWND_DESKTOP, pmtest::kRecordingClass, "", WS_VISIBLE, 150, 150,
                                   300, 300, 0, HWND_BOTTOM, 0, nullptr, nullptr);
     },
     false},
    {"created hidden above it", nullptr,
     [](VrnTest& t) {
         t.other = WinCreateWindow(HWND_DESKTOP, pmtest::kRecordingClass, "", 0, 150, 150, 300, 300,
                                   0, HWND_TOP, 0, nullptr, nullptr);
     },
     false},
};

class VrnChange : public VrnTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(VrnChange, BracketsTheChange) {
    const ChangeCase& c = GetParam();
    if (c.before) c.before(*this);
    // Arranging the scene can itself notify, as hiding the target does in the "show" case; those
    // messages must not count towards the change.
    take();
    Placement before = placementOf(target);
    c.change(*this);
    Placement after = placementOf(target);
    std::vector<Seen> got = take();
    if (!c.notifies) {
        EXPECT_TRUE(got.empty());
        EXPECT_TRUE(before == after);
        return;
    }
    EXPECT_FALSE(before == after);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].msg, WM_VRNDISABLED);
    EXPECT_TRUE(got[0].region == before);
    EXPECT_EQ(got[1].msg, WM_VRNENABLED);
    EXPECT_TRUE(got[1].region == after);
}

INSTANTIATE_TEST_SUITE_P(EachKind, VrnChange, ::testing::ValuesIn(kChanges), [](const auto& info) {
    std::string n = info.param.name;
    // GoogleTest takes only letters, digits and underscores in these names, so "created above it"
    // becomes "created_above_it".
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(VrnTest, NothingWithoutNotification) {
    WinSetVisibleRegionNotify(target, FALSE);
    WinSetWindowPos(target, 0, 10, 10, 0, 0, SWP_MOVE);
    EXPECT_TRUE(take().empty());
}

// A window of another thread hears of the change before the changing call returns.
TEST_F(VrnTest, WindowOfAnotherThread) {
    std::atomic<HWND> theirs{0};
    std::atomic<bool> ready{false};
    std::thread owner([&] {
        HAB hab2 = WinInitialize(0);
        HMQ hmq2 = WinCreateMsgQueue(hab2, 0);
        HWND w = WinCreateWindow(HWND_DESKTOP, pmtest::kRecordingClass, "", WS_VISIBLE, 300, 300,
                                 100, 100, 0, HWND_TOP, 0, nullptr, nullptr);
        WinSetVisibleRegionNotify(w, TRUE);
        theirs = w;
        // Set last, so that once the main thread sees it the handle is stored and notification is
        // on.
        ready = true;
        QMSG q;
        while (WinGetMsg(hab2, &q, 0, 0, 0)) WinDispatchMsg(hab2, &q);
        WinDestroyMsgQueue(hmq2);
        WinTerminate(hab2);
    });
    while (!ready) std::this_thread::yield();
    Recorder::get().clear();
    // The move covers the other window from 320 to 400. It needs the z-order flag too, because
    // that window was created on top of the target.
    WinSetWindowPos(target, HWND_TOP, 320, 320, 0, 0, SWP_MOVE | SWP_ZORDER);
    auto log = Recorder::get().all();
    std::vector<ULONG> theirsSeen;
    for (auto& m : log)
        if (m.hwnd == theirs && (m.msg == WM_VRNDISABLED || m.msg == WM_VRNENABLED)) {
            theirsSeen.push_back(m.msg);
            EXPECT_NE(m.thread, std::this_thread::get_id());
        }
    EXPECT_EQ(theirsSeen, (std::vector<ULONG>{WM_VRNDISABLED, WM_VRNENABLED}));
    WinPostMsg(theirs, WM_QUIT, nullptr, nullptr);
    // The thread uses this function's locals by reference, so it must end before they do; the
    // posted WM_QUIT ends its loop.
    owner.join();
}

}  // namespace
