// Opening devices by name under the PLATFORM_DEVICES setting, and the life of a handle.
#include <gtest/gtest.h>
#include <platform/devices.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Initialising this namespace-scope constant makes the useOwnMachine call before any test body
// runs, so it comes ahead of the first DosOpen here.
const std::string machineChosen = testing_support::useOwnMachine("devices");

constexpr ULONG kOpenMode = OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE;

// Drops the action result for tests that only care about the return code. The handle pointer goes
// through unchecked, so a null one reaches DosOpen itself.
APIRET openDevice(const char* name, HFILE* handle) {
    ULONG action = 0;
    return DosOpen(name, handle, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kOpenMode, nullptr);
}

// Restores PLATFORM_DEVICES when a test ends.
class DevicesSetting : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("PLATFORM_DEVICES");
        // Unset and empty have to be told apart: the cases below expect every device when the
        // variable is unset and no TIMER0$ when it is empty, so TearDown cannot restore from the
        // string alone.
        hadOld_ = old != nullptr;
        // Copied, because a later setenv or unsetenv may invalidate the pointer getenv returned.
        if (old) old_ = old;
    }
    void TearDown() override {
        if (hadOld_)
            setenv("PLATFORM_DEVICES", old_.c_str(), 1);
        else
            unsetenv("PLATFORM_DEVICES");
    }
    void setDevices(const char* value) {
        if (value)
            setenv("PLATFORM_DEVICES", value, 1);
        else
            unsetenv("PLATFORM_DEVICES");
    }

  private:
    bool hadOld_ = false;
    std::string old_;
};

TEST_F(DevicesSetting, TheSettingDecidesWhichDevicesExist) {
    struct Case {
        const char* setting;  // null: not set
        const char* name;
        APIRET expected;
    };
    const Case cases[] = {
        {nullptr, "TIMER0$", NO_ERROR},  // every device by default
        {"TIMER0$", "TIMER0$", NO_ERROR},
        {" mouse$ , timer0$ ", "Timer0$", NO_ERROR},  // blanks and case do not matter
        {"MOUSE$,GAME$", "TIMER0$", ERROR_FILE_NOT_FOUND},
        {"", "TIMER0$", ERROR_FILE_NOT_FOUND},
        {"TIMER0", "TIMER0$", ERROR_FILE_NOT_FOUND},     // whole names only
        {"TIMER0$,NUL$", "NUL$", ERROR_FILE_NOT_FOUND},  // listed, but no such driver
        {nullptr, "TIMER0$X", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "(unset)") + " / " + c.name);
        // The setting changes between opens in one process, so the table passes only if DosOpen
        // goes by the current value each time.
        setDevices(c.setting);
        HFILE handle = 0;
        ULONG action = 0;
        APIRET rc =
            DosOpen(c.name, &handle, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kOpenMode, nullptr);
        EXPECT_EQ(rc, c.expected);
        if (rc == NO_ERROR) {
            EXPECT_NE(handle, 0u);
            EXPECT_EQ(action, 1u);
            EXPECT_EQ(DosClose(handle), NO_ERROR);
        }
    }
}

TEST_F(DevicesSetting, BadArgumentsAndHandlesAreRefused) {
    setDevices(nullptr);
    HFILE handle = 0;
    EXPECT_EQ(openDevice(nullptr, &handle), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(openDevice("TIMER0$", nullptr), ERROR_INVALID_PARAMETER);

    // The request is otherwise well formed, a 1 ms wait with a full-size parameter and length,
    // which leaves the handle as the only reason to refuse it.
    ULONG ms = 1, length = sizeof ms;
    for (HFILE bad : {0u, 1u, 0xFFFFFFFFu, 0x12345u}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(DosDevIOCtl(bad, 0x80, 5, &ms, sizeof ms, &length, nullptr, 0, nullptr),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosClose(bad), ERROR_INVALID_HANDLE);
    }
}

TEST_F(DevicesSetting, AClosedHandleStaysDeadWhenItsSlotIsReused) {
    setDevices(nullptr);
    HFILE first = 0;
    ASSERT_EQ(openDevice("TIMER0$", &first), NO_ERROR);
    ASSERT_EQ(DosClose(first), NO_ERROR);
    // Closing twice must fail rather than release whatever might hold the slot next.
    EXPECT_EQ(DosClose(first), ERROR_INVALID_HANDLE);

    HFILE second = 0;
    ASSERT_EQ(openDevice("TIMER0$", &second), NO_ERROR);
    // Even if the second open lands in the slot just freed, its handle value must differ, or the
    // stale handle would reach the new device.
    EXPECT_NE(second, first);
    // A zero-length wait on a fresh handle has a deadline equal to the present moment, so the
    // accepted request returns without a real sleep.
    ULONG ms = 0, length = sizeof ms;
    EXPECT_EQ(DosDevIOCtl(first, 0x80, 5, &ms, sizeof ms, &length, nullptr, 0, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosDevIOCtl(second, 0x80, 5, &ms, sizeof ms, &length, nullptr, 0, nullptr), NO_ERROR);
    EXPECT_EQ(DosClose(second), NO_ERROR);
}

TEST_F(DevicesSetting, OpeningStopsWithAClearErrorWhenTheTableIsFull) {
    setDevices(nullptr);
    std::vector<HFILE> open;
    APIRET rc = NO_ERROR;
    // The bound of 1000 ends the loop even if the table never fills; rc is then still NO_ERROR and
    // the check after the loop fails.
    for (int i = 0; i < 1000 && rc == NO_ERROR; ++i) {
        HFILE handle = 0;
        rc = openDevice("TIMER0$", &handle);
        if (rc == NO_ERROR) open.push_back(handle);
    }
    EXPECT_EQ(rc, ERROR_TOO_MANY_OPEN_FILES);
    EXPECT_FALSE(open.empty());
    // Gives back every slot, both for the open that follows and for later tests in the same
    // process.
    for (HFILE handle : open) EXPECT_EQ(DosClose(handle), NO_ERROR);
    HFILE again = 0;
    EXPECT_EQ(openDevice("TIMER0$", &again), NO_ERROR);
    EXPECT_EQ(DosClose(again), NO_ERROR);
}

}  // namespace
