// Playback of key definitions against frames, and the key offer that starts and stops it.
#include <gtest/gtest.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "input/key_definition_table.h"
#include "input/key_definitions.h"
#include "state/client.h"

using namespace zentravo;

namespace {

// A namespace-scope initializer, so the call runs during static initialization, before the first
// test body.
const std::string machineChosen = testing_support::useOwnMachine("keydef-playback");

// kF1 and kF2 carry the definitions and kA and kB are what their steps send, so a defined key that
// leaked through as itself would stand out in the recorded events.
constexpr int32_t kA = 30, kB = 48, kF1 = 59, kF2 = 60;
// Expected frames count from 0, so an event raised inside keyDefinitionOffer can never match an
// expected one and fails the case.
constexpr int kBeforeFrames = -1;  // events seen while offering keys, outside any frame

// One inputEvent call with the frame it came in. Equality is member by member, so comparing two
// lists checks order, frame, kind and key together.
struct Seen {
    int frame;
    int32_t kind;
    int32_t key;
    bool operator==(const Seen&) const = default;
};
// GoogleTest finds this by argument-dependent lookup. Any kind other than INPUT_KEY_DOWN prints as
// "up".
void PrintTo(const Seen& s, std::ostream* out) {
    *out << "frame " << s.frame << (s.kind == INPUT_KEY_DOWN ? " down " : " up ") << s.key;
}

// Filled by recordInput without a lock. The test with several threads therefore installs
// checkInput instead.
std::vector<Seen> seen;
int currentFrame = kBeforeFrames;

// Stamps each event with currentFrame, which the test must set before the playback step. The third
// argument of a key event has to be 0.
void recordInput(int32_t kind, int32_t a, int32_t b) {
    EXPECT_EQ(b, 0);
    seen.push_back({currentFrame, kind, a});
}

// The step holds its argument in one byte, so the value given here has to lie in 0..255.
KeyDefStep press(int32_t key) {
    return {KEYDEF_PRESS, static_cast<uint8_t>(key)};
}
KeyDefStep release(int32_t key) {
    return {KEYDEF_RELEASE, static_cast<uint8_t>(key)};
}
// The step after a wait of n runs n + 1 frames later: a wait of 5 reached in frame 0 lets the next
// step run in frame 6.
KeyDefStep wait(int frames) {
    return {KEYDEF_WAIT, static_cast<uint8_t>(frames)};
}
// Repeat also ends the frame: with the release in frame 6, the definition starts over in frame 7,
// not in frame 6.
constexpr KeyDefStep kRepeat{KEYDEF_REPEAT, 0};

// A null pointer with count 0 removes a definition. The table is global, so definitions would
// otherwise carry over into the next case.
void clearTable() {
    for (int32_t key = 0; key < KEYDEF_KEYS; ++key) keyDefinitionReplace(key, nullptr, 0);
}

struct Definition {
    int32_t key;
    std::vector<KeyDefStep> steps;
};

// Something that happens before a frame is played: a key offer with the answer it must get,
// or a new definition for a key.
struct Action {
    // Press and Release use taken and ignore steps; Define uses steps and ignores taken.
    enum Kind { Press, Release, Define } kind;
    int frame;
    int32_t key;
    bool taken = false;
    std::vector<KeyDefStep> steps = {};
};

// Definitions are installed before frame 0. The number of frames must be large enough for playback
// to finish, because the test also checks that no key is left playing.
struct Case {
    const char* name;
    std::vector<Definition> definitions;
    std::vector<Action> actions;
    int frames;
    std::vector<Seen> expected;
};

// Cases print as their names in failure messages.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

Action pressed(int frame, int32_t key, bool taken) {
    return {Action::Press, frame, key, taken};
}
Action released(int frame, int32_t key, bool taken) {
    return {Action::Release, frame, key, taken};
}
Action defined(int frame, int32_t key, std::vector<KeyDefStep> steps) {
    return {Action::Define, frame, key, false, std::move(steps)};
}
Seen down(int frame, int32_t key) {
    return {frame, INPUT_KEY_DOWN, key};
}
Seen up(int frame, int32_t key) {
    return {frame, INPUT_KEY_UP, key};
}

// In the repeat case A goes down in frame 0, wait(5) delays its release to frame 6, and the next
// rounds start in 7 and 14. The key release before frame 16 stops playback in the middle of the
// wait, so no up event follows the last down. In the replacement case the step index survives the
// change: press and wait are done, so step 2 of the new definition, the release of B, plays
// although B never went down. The shortened definition has no step 2 and simply ends.
const std::vector<Case> kCases = {
    {"press and release in one frame",
     {{kF1, {press(kA), release(kA)}}},
     {pressed(0, kF1, true), released(1, kF1, false)},
     3,
     {down(0, kA), up(0, kA)}},
    {"a wait of one frame puts the release two frames later",
     {{kF1, {press(kA), wait(1), release(kA)}}},
     {pressed(0, kF1, true)},
     5,
     {down(0, kA), up(2, kA)}},
    {"a wait of zero frames still takes one frame",
     {{kF1, {press(kA), wait(0), release(kA)}}},
     {pressed(0, kF1, true)},
     3,
     {down(0, kA), up(1, kA)}},
    {"repeat while held: A every 7 frames, stopped at once by the release",
     {{kF1, {press(kA), wait(5), release(kA), kRepeat}}},
     {pressed(0, kF1, true), pressed(3, kF1, true), released(16, kF1, true)},
     25,
     {down(0, kA), up(6, kA), down(7, kA), up(13, kA), down(14, kA)}},
    {"a second defined key abandons the first at once",
     {{kF1, {press(kA), wait(3), release(kA)}}, {kF2, {press(kB), release(kB)}}},
     {pressed(0, kF1, true), pressed(2, kF2, true), released(3, kF1, false),
      released(3, kF2, false)},
     8,
     {down(0, kA), down(2, kB), up(2, kB)}},
    {"auto-repeat is swallowed while playing and restarts after the end",
     {{kF1, {press(kA), wait(1), release(kA)}}},
     {pressed(0, kF1, true), pressed(1, kF1, true), pressed(2, kF1, true), pressed(4, kF1, true)},
     8,
     {down(0, kA), up(2, kA), down(4, kA), up(6, kA)}},
    {"an early release is swallowed, one after the end is delivered",
     {{kF1, {press(kA), wait(2), release(kA)}}},
     {pressed(0, kF1, true), released(1, kF1, true), pressed(5, kF1, true),
      released(9, kF1, false)},
     11,
     {down(0, kA), up(3, kA), down(5, kA), up(8, kA)}},
    {"code 0 is taken, never plays and ends the playing definition",
     {{0, {press(kB)}}, {kF1, {press(kA), wait(5), release(kA)}}},
     {pressed(0, 0, true), pressed(1, kF1, true), pressed(3, 0, true), released(4, 0, false)},
     10,
     {down(1, kA)}},
    {"keys without a definition or without a slot are left",
     {{kF1, {press(kA)}}},
     {pressed(0, kF2, false), pressed(0, 106, false), pressed(0, 255, false), pressed(0, -1, false),
      released(0, 106, false), released(0, kF1, false)},
     2,
     {}},
    {"unknown ops are skipped within the frame",
     {{kF1, {{9, kB}, press(kA), {200, 1}, release(kA), {4, 0}}}, {kF2, {{7, kA}}}},
     {pressed(0, kF1, true), pressed(2, kF2, true), released(3, kF2, false)},
     5,
     {down(0, kA), up(0, kA)}},
    {"a definition shortened while it plays ends without another step",
     {{kF1, {press(kA), wait(2), release(kA), press(kB)}}},
     {pressed(0, kF1, true), defined(1, kF1, {press(kB)})},
     5,
     {down(0, kA)}},
    {"a definition replaced while it plays goes on from the same step",
     {{kF1, {press(kA), wait(1), release(kA)}}},
     {pressed(0, kF1, true), defined(1, kF1, {press(kB), wait(1), release(kB)})},
     5,
     {down(0, kA), up(2, kB)}},
    {"only the repeat step: taken, silent, stopped by the release",
     {{kF1, {kRepeat}}},
     {pressed(0, kF1, true), released(3, kF1, true), released(4, kF1, false)},
     6,
     {}},
};

class PlaybackTable : public ::testing::TestWithParam<Case> {
  protected:
    // Client record, callbacks, table and recorder are all global, so each is reset here; a key
    // left playing by one case would otherwise go on in the next.
    void SetUp() override {
        clearTable();
        mglclient = ClientState{};
        mglevents = ClientEvents{};
        mglevents.inputEvent = recordInput;
        seen.clear();
        currentFrame = kBeforeFrames;
    }
    void TearDown() override { clearTable(); }
};

// Actions of a frame are offered before that frame is played, so a press listed for frame 0 can
// already produce its first event in frame 0.
TEST_P(PlaybackTable, EventsByFrame) {
    const Case& c = GetParam();
    for (const Definition& d : c.definitions) {
        ASSERT_TRUE(
            keyDefinitionReplace(d.key, d.steps.data(), static_cast<int32_t>(d.steps.size())));
    }
    for (int frame = 0; frame < c.frames; ++frame) {
        // Back to the marker while keys are offered, so events sent by an offer are not credited
        // to the frame played before.
        currentFrame = kBeforeFrames;
        for (const Action& action : c.actions) {
            if (action.frame != frame) continue;
            switch (action.kind) {
                case Action::Press:
                case Action::Release:
                    EXPECT_EQ(keyDefinitionOffer(action.key, action.kind == Action::Press),
                              action.taken)
                        << "frame " << frame << " key " << action.key;
                    break;
                case Action::Define:
                    // Changes the table while its key may be playing; the playback position in
                    // mglclient is not touched here.
                    ASSERT_TRUE(keyDefinitionReplace(action.key, action.steps.data(),
                                                     static_cast<int32_t>(action.steps.size())));
                    break;
            }
        }
        currentFrame = frame;
        keyDefinitionPlaybackStep();
    }
    // Compares the complete list, so an extra event fails the case just as a missing one does.
    EXPECT_EQ(seen, c.expected);
    // Every case runs long enough for its playback to be over or stopped.
    EXPECT_EQ(mglclient.playingKey, 0);
    EXPECT_EQ(mglclient.playStep, 0);
    EXPECT_EQ(mglclient.playWait, 0);
}

INSTANTIATE_TEST_SUITE_P(Definitions, PlaybackTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name;
                             // GoogleTest names may not hold spaces or punctuation, so only
                             // letters and digits are kept. Case names must still differ after
                             // that.
                             for (const char* p = info.param.name; *p; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             }
                             return name;
                         });

// Gives the plain TEST_F tests a suite of their own with the same SetUp and TearDown. They have no
// parameter and must not call GetParam.
class Playback : public PlaybackTable {};

TEST_F(Playback, WaitsForTheInputCallback) {
    const std::vector<KeyDefStep> steps = {press(kA), release(kA)};
    ASSERT_TRUE(keyDefinitionReplace(kF1, steps.data(), 2));
    // Without a callback the offer is still taken, but the step must not advance; otherwise the
    // press of A would be lost.
    mglevents.inputEvent = nullptr;
    ASSERT_TRUE(keyDefinitionOffer(kF1, true));
    keyDefinitionPlaybackStep();
    EXPECT_EQ(mglclient.playingKey, kF1);
    EXPECT_EQ(mglclient.playStep, 0);
    mglevents.inputEvent = recordInput;
    currentFrame = 1;
    keyDefinitionPlaybackStep();
    EXPECT_EQ(seen, (std::vector<Seen>{down(1, kA), up(1, kA)}));
}

TEST_F(Playback, PlayingKeyOutsideTheTableEndsPlayback) {
    // The record belongs to the client too; a key it wrote there must not index the table.
    for (int32_t key : {106, 255, -5}) {
        mglclient.playingKey = key;
        mglclient.playStep = 3;
        keyDefinitionPlaybackStep();
        EXPECT_EQ(mglclient.playingKey, 0) << key;
        EXPECT_EQ(mglclient.playStep, 0) << key;
    }
    EXPECT_TRUE(seen.empty());
}

// KEYDEF_KEYS is one past the last valid key. A null pointer is refused when the count is not 0,
// and a refused call leaves the key without steps.
TEST_F(Playback, ReplaceRejectsBadArguments) {
    const KeyDefStep step = press(kA);
    EXPECT_FALSE(keyDefinitionReplace(KEYDEF_KEYS, &step, 1));
    EXPECT_FALSE(keyDefinitionReplace(-1, &step, 1));
    EXPECT_FALSE(keyDefinitionReplace(kF1, &step, -1));
    EXPECT_FALSE(keyDefinitionReplace(kF1, nullptr, 1));
    EXPECT_TRUE(keyDefinitionSteps(kF1).empty());
    ASSERT_TRUE(keyDefinitionReplace(kF1, &step, 1));
    const std::vector<KeyDefStep> copy = keyDefinitionSteps(kF1);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(keyDefStepWord(copy[0]), keyDefStepWord(step));
}

TEST(KeyDefStepWord, OpInTheLowByte) {
    // 0x1E03 splits into op 0x03 and argument 0x1E, and joining the two must give the same word
    // again.
    const KeyDefStep step = keyDefStepFromWord(0x1E03);
    EXPECT_EQ(step.op, KEYDEF_WAIT);
    EXPECT_EQ(step.arg, 0x1E);
    EXPECT_EQ(keyDefStepWord(step), 0x1E03);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&step);
    EXPECT_EQ(bytes[0], KEYDEF_WAIT);  // first byte op, second arg, as in the INI value
    EXPECT_EQ(bytes[1], 0x1E);
}

// Offers from two threads, definitions changing on a third, playback on this one: every event
// the client sees comes from a step of some definition, and nothing races (run under TSan).
std::atomic<int> strayEvents{0};
// Counts instead of recording, so it touches no plain shared data whichever thread calls it.
// GoogleTest checks are left to the end of the test.
void checkInput(int32_t kind, int32_t a, int32_t) {
    if ((kind != INPUT_KEY_DOWN && kind != INPUT_KEY_UP) || (a != kA && a != kB)) ++strayEvents;
}

TEST_F(Playback, ConcurrentOffersEditsAndPlayback) {
    mglevents.inputEvent = checkInput;
    std::atomic<bool> stop{false};
    auto offers = [&](int32_t key) {
        // Starts with a release and then gives two presses for each release, so auto-repeat is
        // offered too.
        for (int i = 0; !stop.load(); ++i) keyDefinitionOffer(key, i % 3 != 0);
    };
    auto edits = [&] {
        const std::vector<KeyDefStep> longer = {press(kA), wait(1),     release(kA),
                                                press(kB), release(kB), kRepeat};
        const std::vector<KeyDefStep> shorter = {press(kB)};
        // Odd rounds give kF1 the long definition and even rounds give kF2 the short one. Every
        // seventh round removes kF1 again, in round 7 directly after setting it, so playback meets
        // definitions that shrink or vanish.
        for (int i = 0; !stop.load(); ++i) {
            const auto& steps = i % 2 ? longer : shorter;
            keyDefinitionReplace(i % 2 ? kF1 : kF2, steps.data(),
                                 static_cast<int32_t>(steps.size()));
            if (i % 7 == 0) keyDefinitionReplace(kF1, nullptr, 0);
        }
    };
    std::thread display(offers, kF1), listener(offers, kF2), dialog(edits);
    for (int frame = 0; frame < 20000; ++frame) keyDefinitionPlaybackStep();
    // Must come before the joins, since the three loops end on nothing else.
    stop = true;
    display.join();
    listener.join();
    dialog.join();
    EXPECT_EQ(strayEvents.load(), 0);
}

}  // namespace
