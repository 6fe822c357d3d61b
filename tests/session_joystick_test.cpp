// The joystick through a whole library session on a headless machine: virtual joysticks plugged
// into the machine reach the client's inputEvent in full-screen mode only; the driver's version,
// a missing device and KVC_reinit decide what the three joystick functions answer. The driver's
// findings live as long as the loaded library, so one story runs in order.
#include <platform/joysticks.h>
#include <testing/input_recorder.h>

#include <algorithm>

#include "session_test_support.h"

namespace {

using namespace session_test;

const std::string kFolder = enterMachine("session-joystick", nullptr);

using Call = testing_support::InputCall;
using testing_support::recordInput;

// The joystick calls that one KVC_flushUserInput makes (the window's own input is left out).
std::vector<Call> flushJoysticks() {
    testing_support::inputCalls().clear();
    KVC_flushUserInput();
    return testing_support::inputCalls().where(
        [](const Call& c) { return c.kind >= INPUT_JOY1_MOVE; });
}

// Full-screen mode as far as input is concerned: the flag that the server link sets. No server
// runs, so the poll request that goes with it finds no queue and is dropped.
void fullScreen(bool on) {
    sharedStore(KVC_clientState()->fullScreenActive, on ? 1 : 0);
}

bool logHas(const std::string& line) {
    const auto lines = logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int32_t start(int32_t joystick) {
    static const ClientEvents events{nullptr, nullptr, recordInput, nullptr, nullptr};
    return KVC_init(320, 200, 32, 0, 0, 0, 319, 199, &events, "JoyTest", "Joystick test", nullptr,
                    0, 0, joystick);
}

void unplugAll() {
    while (platform::joystickCount() > 0) platform::unplugJoystick(0);
}

TEST(SessionJoystick, TheDriverDecidesWhatTheClientGets) {
    ASSERT_EQ(platform::plugJoystick(platform::JoystickSource::Virtual, 0), 0);

    {
        SCOPED_TRACE("no GAME$ device: nothing logged, every function answers 0");
        setenv("PLATFORM_DEVICES", "TIMER0$,MOUSE$", 1);
        ASSERT_EQ(start(1), 0);
        unsetenv("PLATFORM_DEVICES");
        EXPECT_FALSE(logHas("Joystick driver opened."));
        EXPECT_EQ(KVC_isJoystickPresent(), 0);
        EXPECT_EQ(KVC_getNumJoysticks(), 0);  // no capability read yet
        EXPECT_EQ(KVC_getNumJoyButtons(), 0);
        fullScreen(true);
        EXPECT_TRUE(flushJoysticks().empty());
        fullScreen(false);
        KVC_shutdown();
    }
    {
        SCOPED_TRACE("a driver of version 0x20 is refused and closed");
        setenv("PLATFORM_GAME_VERSION", "0x20", 1);
        ASSERT_EQ(start(1), 0);
        unsetenv("PLATFORM_GAME_VERSION");
        EXPECT_TRUE(logHas("Joystick driver opened."));
        EXPECT_TRUE(logHas("Unsupported version of joystick driver."));
        EXPECT_EQ(KVC_isJoystickPresent(), 0);
        fullScreen(true);
        EXPECT_TRUE(flushJoysticks().empty());
        fullScreen(false);
        KVC_shutdown();
    }

    ASSERT_EQ(platform::plugJoystick(platform::JoystickSource::Virtual, 0), 1);
    ASSERT_EQ(platform::plugJoystick(platform::JoystickSource::Virtual, 0), 2);
    const int16_t positions[3][2] = {{-100, 200}, {32767, -32768}, {5, -6}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(platform::moveJoystick(i, positions[i][0], positions[i][1]));
        ASSERT_TRUE(platform::pressJoystickButton(i, i + 1, true));
    }
    ASSERT_TRUE(platform::pressJoystickButton(1, 16, true));  // a value with the sign bit set

    ASSERT_EQ(start(1), 0);
    EXPECT_TRUE(logHas("Joystick driver opened."));
    EXPECT_FALSE(logHas("Unsupported version of joystick driver."));
    EXPECT_EQ(KVC_isJoystickPresent(), 1);
    EXPECT_EQ(KVC_getNumJoysticks(), 3);
    EXPECT_EQ(KVC_getNumJoyButtons(), 3);
    {
        SCOPED_TRACE("window mode reads no joystick");
        EXPECT_TRUE(flushJoysticks().empty());
    }
    {
        SCOPED_TRACE("full screen: kinds 5, 6, then 7, 8 for every further joystick");
        fullScreen(true);
        const std::vector<Call> expected = {
            {INPUT_JOY1_MOVE, -100, 200},     {INPUT_JOY1_BUTTONS, 0x0001, 0},
            {INPUT_JOYN_MOVE, 32767, -32768}, {INPUT_JOYN_BUTTONS, static_cast<int16_t>(0x8002), 0},
            {INPUT_JOYN_MOVE, 5, -6},         {INPUT_JOYN_BUTTONS, 0x0004, 0},
        };
        EXPECT_EQ(flushJoysticks(), expected);
        ASSERT_TRUE(platform::moveJoystick(2, 7, 8));
        EXPECT_EQ(flushJoysticks().at(4), (Call{INPUT_JOYN_MOVE, 7, 8}));
    }
    {
        SCOPED_TRACE("a joystick that cannot be read reports nothing, not another's state");
        // The count read at the version check still bounds the loop: joystick 2's read fails.
        ASSERT_TRUE(platform::unplugJoystick(2));
        const std::vector<Call> after = flushJoysticks();
        const std::vector<Call> expected = {
            {INPUT_JOY1_MOVE, -100, 200},
            {INPUT_JOY1_BUTTONS, 0x0001, 0},
            {INPUT_JOYN_MOVE, 32767, -32768},
            {INPUT_JOYN_BUTTONS, static_cast<int16_t>(0x8002), 0},
        };
        EXPECT_EQ(after, expected);
        EXPECT_EQ(KVC_getNumJoysticks(), 2);  // read again while the device is open
    }
    {
        SCOPED_TRACE("KVC_reinit with 0 closes the device; the findings stay");
        ASSERT_EQ(KVC_reinit(320, 200, 32, 0, 0, 0), 0);
        EXPECT_EQ(KVC_isJoystickPresent(), 1);
        EXPECT_EQ(KVC_getNumJoyButtons(), 3);
        EXPECT_TRUE(flushJoysticks().empty());
        ASSERT_TRUE(platform::unplugJoystick(0));
        EXPECT_EQ(KVC_getNumJoysticks(), 2);  // without a device: the last read stands
    }
    {
        SCOPED_TRACE("KVC_reinit with 1 opens it again");
        ASSERT_EQ(KVC_reinit(320, 200, 32, 0, 0, 1), 0);
        EXPECT_EQ(KVC_getNumJoyButtons(), 1);
        EXPECT_EQ(flushJoysticks().size(), 2u);
    }
    {
        SCOPED_TRACE("the first joystick gone too: nothing at all");
        ASSERT_TRUE(platform::unplugJoystick(0));
        EXPECT_TRUE(flushJoysticks().empty());
    }
    fullScreen(false);
    KVC_shutdown();
    unplugAll();
}

}  // namespace
