// The translation of the full-screen server's input notifications into inputEvent calls.
#include "input/server_input.h"

#include <gtest/gtest.h>
#include <testing/input_recorder.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "input/key_definition_table.h"
#include "input/mouse_state.h"
#include "kavrith/protocol.h"
#include "state/client.h"

using namespace zentravo;

namespace {

// The flags as the loaded library has them, before any test touches them.
struct Flags {
    // The order must match the initialiser of atLoad, which fills the fields by position.
    int grab, rel, moved, ungrabbedByFocus, centerX, centerY;
};
// Read during static initialisation, because the fixture and the tests later overwrite several of
// these words. The machine is chosen first, inside the same lambda, so that the order of the two
// is fixed.
const Flags atLoad = [] {
    testing_support::useOwnMachine("server-input");
    return Flags{mouseState.grabbed.load(),           mouseState.relative.load(),
                 mouseState.movedWhileGrabbed.load(), mouseState.ungrabbedByFocus.load(),
                 mouseState.centreX.load(),           mouseState.centreY.load()};
}();

using Call = testing_support::InputCall;
using testing_support::recordInput;

// A file-level counter, since the translation is given a plain function to call when it wants the
// pointer back at the centre.
std::atomic<int> recenters{0};

void recordRecenter() {
    recenters.fetch_add(1);
}

void setCallback(void (*callback)(int32_t, int32_t, int32_t)) {
    std::atomic_ref(mglevents.inputEvent).store(callback);
}
// Two separate stores: a thread reading at the same time may see the new width with the old
// height.
void setMode(int32_t width, int32_t height) {
    std::atomic_ref(mglclient.fsWidth).store(width);
    std::atomic_ref(mglclient.fsHeight).store(height);
}
// Packs x into the low and y into the high 16 bits, so pointer(100, 200) is 0x00C80064. x is not
// masked; anything above 0xFFFF would spill into y.
uint32_t pointer(uint32_t x, uint32_t y) {
    return (y << 16) | x;
}

constexpr uint32_t kKeyDown = KAVRITH_NOTIFY_KEY_DOWN, kKeyUp = KAVRITH_NOTIFY_KEY_UP,
                   kMove = KAVRITH_NOTIFY_MOUSE_MOVE, kButtons = KAVRITH_NOTIFY_BUTTONS;

// What the value means depends on the code: a key code, a packed position or a mask of buttons.
struct Notification {
    uint32_t code, value;
};

// One run: a fresh translation fed these notifications in order.
struct Case {
    const char* name;
    bool relative;
    int32_t modeWidth, modeHeight;
    std::vector<Notification> input;
    std::vector<Call> expected;
    // In relative mode one for each reported move, in absolute mode none.
    int expectedRecenters;
};

class ServerInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::inputCalls().clear();
        recenters = 0;
        setCallback(recordInput);
        mouseState.grabbed = 0;
    }
    // Restores the relative flag to its value at load, and removes the definition of key 30 and
    // the playing key, which would otherwise swallow keys in the next test.
    void TearDown() override {
        setCallback(nullptr);
        mouseState.relative = 1;
        keyDefinitionReplace(30, nullptr, 0);
        std::atomic_ref(mglclient.playingKey).store(0);
    }
    static std::vector<Call> recorded() { return testing_support::inputCalls().all(); }
};

// Checks the copy in atLoad and not mouseState itself, so the result does not depend on which
// tests ran before.
TEST(MouseState, FlagsStartAsTheLibraryIsLoaded) {
    EXPECT_EQ(atLoad.grab, 0);
    EXPECT_EQ(atLoad.rel, 1);
    EXPECT_EQ(atLoad.moved, 0);
    EXPECT_EQ(atLoad.ungrabbedByFocus, 0);
    EXPECT_EQ(atLoad.centerX, 0);
    EXPECT_EQ(atLoad.centerY, 0);
}

// In relative mode the centre is half the mode's size, rounded down: 640x480 and 641x481 both give
// (320, 240), so (330, 230) is reported as (10, -10). The same 0xFFFF counts as -1 for an absolute
// position but as 65535 when measured from the centre.
TEST_F(ServerInputTest, NotificationsBecomeInputEvents) {
    // clang-format off
    const Case cases[] = {
        {"keys pass unchanged, also codes beyond the key table", false, 640, 480,
         {{kKeyDown, 30}, {kKeyDown, 30}, {kKeyUp, 30}, {kKeyDown, 200}, {kKeyUp, 255}},
         {{INPUT_KEY_DOWN, 30, 0}, {INPUT_KEY_DOWN, 30, 0}, {INPUT_KEY_UP, 30, 0},
          {INPUT_KEY_DOWN, 200, 0}, {INPUT_KEY_UP, 255, 0}},
         0},
        {"absolute positions are signed 16-bit values", false, 640, 480,
         {{kMove, pointer(100, 200)}, {kMove, pointer(0xFFFF, 0x8000)},
          {kMove, pointer(0x7FFF, 0)}, {kMove, pointer(320, 240)}},
         {{INPUT_MOUSE, 100, 200}, {INPUT_MOUSE, -1, -32768}, {INPUT_MOUSE, 32767, 0},
          {INPUT_MOUSE, 320, 240}},
         0},
        {"relative moves are measured from the mode's centre, unclamped", true, 640, 480,
         {{kMove, pointer(330, 230)}, {kMove, pointer(0, 479)}, {kMove, pointer(0xFFFF, 0)}},
         {{INPUT_MOUSE, 10, -10}, {INPUT_MOUSE, -320, 239}, {INPUT_MOUSE, 65535 - 320, -240}},
         3},
        {"a relative pointer on the centre reports nothing", true, 641, 481,
         {{kMove, pointer(320, 240)}, {kMove, pointer(321, 240)}},
         {{INPUT_MOUSE, 1, 0}},
         1},
        {"button masks: presses first, then releases, several bits at once", false, 640, 480,
         {{kButtons, 1}, {kButtons, 3}, {kButtons, 3}, {kButtons, 0}, {kButtons, 5},
          {kButtons, 6}, {kButtons, 0}},
         {{INPUT_BUTTON_DOWN, 1, 0}, {INPUT_BUTTON_DOWN, 2, 0}, {INPUT_BUTTON_UP, 3, 0},
          {INPUT_BUTTON_DOWN, 5, 0}, {INPUT_BUTTON_DOWN, 2, 0}, {INPUT_BUTTON_UP, 1, 0},
          {INPUT_BUTTON_UP, 6, 0}},
         0},
        {"bits above the three buttons are not buttons", false, 640, 480,
         {{kButtons, 0xFFFFFFF9}, {kButtons, 8}},
         {{INPUT_BUTTON_DOWN, 1, 0}, {INPUT_BUTTON_UP, 1, 0}},
         0},
        {"other notifications are not input", false, 640, 480,
         {{KAVRITH_NOTIFY_SWITCH, 1}, {0, 5}, {6, 1}, {0xFFFFFFFF, 3}},
         {},
         0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::inputCalls().clear();
        recenters = 0;
        mouseState.relative = c.relative ? 1 : 0;
        setMode(c.modeWidth, c.modeHeight);
        // A new translation starts with no buttons down. Each mask is compared with the one
        // before: going from 5 to 6 reports a press of 2 and then a release of 1.
        ServerInput translation(recordRecenter);
        for (const Notification& n : c.input) translation.notify(n.code, n.value);
        EXPECT_EQ(recorded(), c.expected);
        EXPECT_EQ(recenters.load(), c.expectedRecenters);
    }
}

// Relative mode on this road needs no grab; the recentre follows the reported move.
TEST_F(ServerInputTest, RelativeMovesNeedNoGrab) {
    mouseState.relative = 1;
    mouseState.grabbed = 0;
    setMode(800, 600);
    // Starts at -1 so that a callback that never ran is not mistaken for one that ran before any
    // recentring.
    int recentersAtCall = -1;
    // Static, so the lambda can use it without a capture and still convert to a plain function
    // pointer. It points at a local variable, which is fine only because TearDown removes the
    // callback.
    static int* seen;
    seen = &recentersAtCall;
    setCallback([](int32_t kind, int32_t a, int32_t b) {
        recordInput(kind, a, b);
        *seen = recenters.load();
    });
    ServerInput translation(recordRecenter);
    translation.notify(kMove, pointer(390, 310));
    EXPECT_EQ(recorded(), (std::vector<Call>{{INPUT_MOUSE, -10, 10}}));
    EXPECT_EQ(recentersAtCall, 0);
    EXPECT_EQ(recenters.load(), 1);
}

// The presses of 44 do not show up either: taking the key only marks it as playing, and nothing
// here steps the playback.
TEST_F(ServerInputTest, KeyTakenByADefinitionDoesNotReachTheClient) {
    const KeyDefStep steps[] = {{KEYDEF_PRESS, 44}, {KEYDEF_RELEASE, 44}};
    ASSERT_TRUE(keyDefinitionReplace(30, steps, 2));
    ServerInput translation(recordRecenter);
    translation.notify(kKeyDown, 30);
    EXPECT_EQ(std::atomic_ref(mglclient.playingKey).load(), 30);
    translation.notify(kKeyDown, 31);  // no definition: delivered
    translation.notify(kKeyUp, 30);    // the playing key's release is taken too
    translation.notify(kKeyUp, 31);
    EXPECT_EQ(recorded(), (std::vector<Call>{{INPUT_KEY_DOWN, 31, 0}, {INPUT_KEY_UP, 31, 0}}));
}

// Keys are offered to the definitions even while the client has no callback.
TEST_F(ServerInputTest, KeysAreOfferedWithoutACallback) {
    const KeyDefStep steps[] = {{KEYDEF_PRESS, 44}};
    ASSERT_TRUE(keyDefinitionReplace(30, steps, 1));
    setCallback(nullptr);
    ServerInput translation(recordRecenter);
    translation.notify(kKeyDown, 30);
    // With no callback to observe, the playing key is the evidence that the definitions were
    // offered the key.
    EXPECT_EQ(std::atomic_ref(mglclient.playingKey).load(), 30);
    EXPECT_TRUE(recorded().empty());
}

// Without a callback nothing is reported and the pointer is not re-centred, but the button
// state still follows the server, so no stale release arrives later.
TEST_F(ServerInputTest, WithoutACallbackOnlyTheButtonStateMoves) {
    setCallback(nullptr);
    mouseState.relative = 1;
    setMode(640, 480);
    ServerInput translation(recordRecenter);
    // Off the centre in relative mode, so with a callback this move would be reported and followed
    // by a recentring.
    translation.notify(kMove, pointer(100, 100));
    translation.notify(kButtons, 1);
    translation.notify(kKeyDown, 16);
    EXPECT_EQ(recenters.load(), 0);
    EXPECT_EQ(translation.previousButtons(), 1u);
    setCallback(recordInput);
    // The mask equals the remembered one, so no late press is reported. The mask of 0 after it is
    // a change and gives the release.
    translation.notify(kButtons, 1);
    translation.notify(kButtons, 0);
    EXPECT_EQ(recorded(), (std::vector<Call>{{INPUT_BUTTON_UP, 1, 0}}));
}

// The listener translates while the client switches modes and the display thread changes the
// full-screen mode; under TSan this shows the shared words are accessed race-free.
TEST_F(ServerInputTest, TranslatesWhileOtherThreadsChangeTheMode) {
    setMode(640, 480);
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        for (int i = 0; !stop.load(); ++i) {
            // The width alternates between 640 and 642, which moves the centre between 320 and
            // 321. A move to (400, 300) is therefore reported as (80, 60), (79, 60) or the
            // absolute position, and is never on the centre, so all 2000 are reported.
            mouseState.relative = i & 1;
            setMode(640 + (i & 2), 480);
        }
    });
    ServerInput translation(recordRecenter);
    for (int i = 0; i < 2000; ++i) translation.notify(kMove, pointer(400, 300));
    stop = true;
    // Joined before any check: an ASSERT that returned with the thread still joinable would end
    // the whole process.
    changer.join();
    const auto seen = recorded();
    EXPECT_EQ(seen.size(), 2000u);
    for (const Call& call : seen) {
        ASSERT_EQ(call.kind, INPUT_MOUSE);
        // Either the absolute position or its distance from one of the two centres.
        const bool absolute = call.a == 400 && call.b == 300;
        const bool relative = (call.a == 80 || call.a == 79) && call.b == 60;
        EXPECT_TRUE(absolute || relative) << call.a << "," << call.b;
    }
}

}  // namespace
