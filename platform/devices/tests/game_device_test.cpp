// GAME$ over the machine's joysticks: the version, the capability and state records at the
// offsets a reader relies on, refused indexes, and the joystick table's plugging order.
#include <gtest/gtest.h>
#include <platform/devices.h>
#include <platform/joysticks.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string machineChosen = testing_support::useOwnMachine("game-device");

constexpr ULONG kCategory = 0x80;

// An open GAME$ handle for one test, and every joystick unplugged around it.
class GameDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        unplugAll();
        // Must come before DosOpen: gameOpen reads the variable once and keeps the version as the
        // handle's context.
        unsetenv("PLATFORM_GAME_VERSION");
        ULONG action = 0;
        ASSERT_EQ(DosOpen("GAME$", &handle_, &action, 0, 1, OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr),
                  NO_ERROR);
    }
    void TearDown() override {
        // The result is not checked, since TearDown also runs when the open in SetUp failed and
        // handle_ is still 0.
        DosClose(handle_);
        unplugAll();
        unsetenv("PLATFORM_GAME_VERSION");
    }
    // Index 0 stays valid while any joystick is left, because removing one moves the later ones
    // down.
    static void unplugAll() {
        while (platform::joystickCount() > 0) platform::unplugJoystick(0);
    }
    // Sends the index as the 4-byte parameter block and offers size bytes for the record. The
    // lengths the driver writes back land in locals and are dropped.
    APIRET query(ULONG function, uint32_t index, uint8_t* record, ULONG size) {
        ULONG parameterLength = 4, dataLength = size;
        return DosDevIOCtl(handle_, kCategory, function, &index, 4, &parameterLength, record, size,
                           &dataLength);
    }
    // Copies the bytes out, as the record is a plain byte array with no alignment promised for
    // wider reads.
    static uint32_t word(const uint8_t* record, size_t offset) {
        uint32_t v;
        std::memcpy(&v, record + offset, 4);
        return v;
    }
    // Signed, to suit the axis positions; the button checks cast the result back to unsigned.
    static int16_t half(const uint8_t* record, size_t offset) {
        int16_t v;
        std::memcpy(&v, record + offset, 2);
        return v;
    }

    HFILE handle_ = 0;
};

TEST_F(GameDevice, VersionIsAboveTheExtendedInterfacesFirstUnlessASettingGivesAnother) {
    uint32_t version = 0;
    ULONG length = 4;
    ASSERT_EQ(DosDevIOCtl(handle_, kCategory, 0x01, nullptr, 0, nullptr, &version, 4, &length),
              NO_ERROR);
    EXPECT_GT(version, 0x20u);

    // Affects only later opens, so a second handle is needed to see it; handle_ keeps the default
    // version.
    setenv("PLATFORM_GAME_VERSION", "0x20", 1);
    HFILE older = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen("GAME$", &older, &action, 0, 1, 1, 0x40, nullptr), NO_ERROR);
    ASSERT_EQ(DosDevIOCtl(older, kCategory, 0x01, nullptr, 0, nullptr, &version, 4, &length),
              NO_ERROR);
    EXPECT_EQ(version, 0x20u);
    DosClose(older);

    // strtoull stops at the first letter and leaves text unread, so gameOpen refuses the open
    // instead of falling back to the default.
    setenv("PLATFORM_GAME_VERSION", "twenty", 1);
    EXPECT_NE(DosOpen("GAME$", &older, &action, 0, 1, 1, 0x40, nullptr), NO_ERROR);
}

TEST_F(GameDevice, RecordsCarryTheCountPositionsAndButtons) {
    ASSERT_EQ(platform::plugJoystick(platform::JoystickSource::Virtual, 0), 0);
    ASSERT_EQ(platform::plugJoystick(platform::JoystickSource::Virtual, 0), 1);
    ASSERT_EQ(platform::plugJoystick(platform::JoystickSource::Host, 42), 2);
    // The two ends of the signed 16-bit range show that neither axis is clipped or loses its sign
    // on the way through the record.
    ASSERT_TRUE(platform::moveJoystick(1, -32768, 32767));
    ASSERT_TRUE(platform::pressJoystickButton(1, 1, true));
    // Buttons count from 1 and button n sets bit n - 1: button 1 gives 0x0001 and button 16 gives
    // 0x8000, together 0x8001.
    ASSERT_TRUE(platform::pressJoystickButton(1, 16, true));

    uint8_t caps[276];
    // A non-zero fill, so the counts read below must have been written by the driver.
    std::memset(caps, 0xEE, sizeof caps);
    ASSERT_EQ(query(0x23, 0, caps, sizeof caps), NO_ERROR);
    EXPECT_EQ(word(caps, 256), 3u);
    // The count appears twice in the record, as a 32-bit value at 256 and as a single byte here.
    EXPECT_EQ(caps[272], 3);

    uint8_t state[40];
    ASSERT_EQ(query(0x24, 1, state, sizeof state), NO_ERROR);
    EXPECT_EQ(half(state, 4), -32768);
    EXPECT_EQ(half(state, 8), 32767);
    EXPECT_EQ(static_cast<uint16_t>(half(state, 28)), 0x8001);

    ASSERT_TRUE(platform::pressJoystickButton(1, 1, false));
    ASSERT_EQ(query(0x24, 1, state, sizeof state), NO_ERROR);
    EXPECT_EQ(static_cast<uint16_t>(half(state, 28)), 0x8000);
    EXPECT_EQ(platform::findHostJoystick(42), 2);
}

TEST_F(GameDevice, RefusesJoysticksThatAreNotThereAndShortBuffers) {
    uint8_t caps[276], state[40];
    EXPECT_EQ(query(0x23, 0, caps, sizeof caps), ERROR_INVALID_PARAMETER);  // none plugged in
    ASSERT_EQ(platform::plugJoystick(platform::JoystickSource::Virtual, 0), 0);
    EXPECT_EQ(query(0x23, 0, caps, sizeof caps), NO_ERROR);
    EXPECT_EQ(query(0x24, 1, state, sizeof state), ERROR_INVALID_PARAMETER);
    // As a signed int this index would be -1; the driver compares it unsigned with kMaxJoysticks
    // before converting it.
    EXPECT_EQ(query(0x24, 0xFFFFFFFF, state, sizeof state), ERROR_INVALID_PARAMETER);
    // Joystick 0 exists by now, so only the buffer, one byte short of the 40-byte record, can
    // cause the refusal.
    EXPECT_EQ(query(0x24, 0, state, 39), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(query(0x23, 0, caps, 275), ERROR_INVALID_PARAMETER);
    ULONG length = 40;
    EXPECT_EQ(DosDevIOCtl(handle_, kCategory, 0x24, nullptr, 0, nullptr, state, 40, &length),
              ERROR_INVALID_PARAMETER);  // no index
    // The index is missing here too, but the driver checks the category first, and then the
    // function, so the error is ERROR_INVALID_FUNCTION.
    EXPECT_EQ(DosDevIOCtl(handle_, 0x81, 0x24, nullptr, 0, nullptr, state, 40, &length),
              ERROR_INVALID_FUNCTION);
    EXPECT_EQ(DosDevIOCtl(handle_, kCategory, 0x25, nullptr, 0, nullptr, state, 40, &length),
              ERROR_INVALID_FUNCTION);
}

TEST_F(GameDevice, UnpluggingMovesLaterJoysticksDownAndFreesAPlace) {
    for (int i = 0; i < platform::kMaxJoysticks; ++i)
        ASSERT_EQ(platform::plugJoystick(platform::JoystickSource::Virtual, 0), i);
    EXPECT_EQ(platform::plugJoystick(platform::JoystickSource::Virtual, 0), -1);  // full
    // Marks joystick 2 so that it can be recognised at index 1 once the one before it is gone.
    ASSERT_TRUE(platform::moveJoystick(2, 7, 8));
    ASSERT_TRUE(platform::unplugJoystick(1));
    EXPECT_EQ(platform::joystickCount(), platform::kMaxJoysticks - 1);
    platform::JoystickReading reading{};
    ASSERT_TRUE(platform::readJoystick(1, &reading));
    EXPECT_EQ(reading.x, 7);
    EXPECT_EQ(reading.y, 8);
    // The last index is now empty, although it was valid while the table was full.
    EXPECT_FALSE(platform::readJoystick(platform::kMaxJoysticks - 1, &reading));
    EXPECT_FALSE(platform::unplugJoystick(-1));
    EXPECT_FALSE(platform::moveJoystick(platform::kMaxJoysticks, 0, 0));
    // Buttons run from 1 to 16, so 17 and 0 are the nearest values outside the range.
    EXPECT_FALSE(platform::pressJoystickButton(0, 17, true));
    EXPECT_FALSE(platform::pressJoystickButton(0, 0, true));
    // The new joystick goes to the end, not to index 1 where the gap arose, because the later ones
    // have already closed it.
    EXPECT_EQ(platform::plugJoystick(platform::JoystickSource::Virtual, 0),
              platform::kMaxJoysticks - 1);
}

}  // namespace
