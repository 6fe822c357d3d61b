// MOUSE$ round trip: category 7, function 0x6D reads and 0x6C sets the pointer's constraint
// rectangle (8 bytes: x1, y1, x2, y2, screen coordinates with y downwards, corners inclusive).
#include <platform/devices.h>
#include <testing/pm_test_support.h>

#include <array>

namespace {

// The device is opened by name and driven through DosDevIOCtl, with the rectangle passed as four
// 16-bit values in the data block. The rectangle belongs to the machine and not to a handle, so a
// test's setting lasts beyond its handle and has to be undone: the MouseDevice fixture does so in
// TearDown, the PM test at its end. Refused requests are followed by a query to show that the old
// rectangle still holds. The last test ties the device to PM's pointer, where y runs upwards.
const bool machineChosen = (pmtest::chooseMachine("pm-mouse-device"), true);

using Region8 = std::array<uint16_t, 4>;

constexpr ULONG kCategory = 7, kSet = 0x6C, kQuery = 0x6D;

class MouseDevice : public ::testing::Test {
  public:
    void SetUp() override {
        ULONG action = 0;
        ASSERT_EQ(DosOpen("MOUSE$", &handle, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr),
                  NO_ERROR);
    }
    void TearDown() override {
        // Zero means the open in SetUp failed; TearDown runs even then and has nothing to undo.
        if (handle) {
            // Larger than the screen on purpose: the device cuts it to the screen, so the whole
            // screen is restored without knowing its size.
            Region8 whole{0, 0, 0xFFFF, 0xFFFF};
            call(kSet, &whole);
            EXPECT_EQ(DosClose(handle), NO_ERROR);
        }
    }
    // The rectangle is the data block for both directions, read by kSet and filled by kQuery, and
    // there is no parameter block. size may be lowered to try short blocks but must not exceed the
    // 8 bytes of a Region8.
    APIRET call(ULONG function, Region8* region, ULONG size = 8, ULONG* returned = nullptr) {
        ULONG length = 0;
        APIRET rc = DosDevIOCtl(handle, kCategory, function, nullptr, 0, nullptr, region->data(),
                                size, &length);
        if (returned) *returned = length;
        return rc;
    }
    Region8 query() {
        Region8 r{};
        EXPECT_EQ(call(kQuery, &r), NO_ERROR);
        return r;
    }
    HFILE handle = 0;
};

TEST_F(MouseDevice, WholeScreenUntilSet) {
    Region8 r{};
    ULONG returned = 0;
    ASSERT_EQ(call(kQuery, &r, 8, &returned), NO_ERROR);
    EXPECT_EQ(returned, 8u);
    // The default desktop is 1024 x 768 (PLATFORM_SCREEN is not set for this test).
    EXPECT_EQ(r, (Region8{0, 0, 1023, 767}));
}

TEST_F(MouseDevice, SetThenReadBack) {
    Region8 frame{0, 0, 639, 479};
    ASSERT_EQ(call(kSet, &frame), NO_ERROR);
    EXPECT_EQ(query(), frame);
    Region8 inner{5, 7, 9, 11};
    ASSERT_EQ(call(kSet, &inner), NO_ERROR);
    EXPECT_EQ(query(), inner);
    // A second handle sees the same rectangle: it is the machine's.
    HFILE second = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen("MOUSE$", &second, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0x42, nullptr),
              NO_ERROR);
    Region8 seen{};
    ULONG length = 0;
    ASSERT_EQ(DosDevIOCtl(second, kCategory, kQuery, nullptr, 0, nullptr, seen.data(), 8, &length),
              NO_ERROR);
    EXPECT_EQ(seen, inner);
    DosClose(second);
}

// Each corner is limited on its own: 5000 becomes 1023 in x and 767 in y, while the corner already
// on the screen stays.
TEST_F(MouseDevice, PartlyOffTheScreenIsCutToIt) {
    Region8 wide{1000, 700, 5000, 5000};
    ASSERT_EQ(call(kSet, &wide), NO_ERROR);
    EXPECT_EQ(query(), (Region8{1000, 700, 1023, 767}));
}

struct Refusal {
    const char* name;
    ULONG function;
    Region8 region;
    ULONG size;
    APIRET rc;
};

TEST_F(MouseDevice, RefusesBadRequestsAndKeepsTheRectangle) {
    Region8 kept{10, 10, 20, 20};
    ASSERT_EQ(call(kSet, &kept), NO_ERROR);
    // A rectangle wholly beyond the screen is refused, unlike one that overlaps it: x from 2000 to
    // 2100 leaves nothing within 0 to 1023. Size is checked for reading as well as for setting.
    const Refusal refusals[] = {
        {"inverted x", kSet, {30, 0, 20, 10}, 8, ERROR_INVALID_PARAMETER},
        {"inverted y", kSet, {0, 30, 10, 20}, 8, ERROR_INVALID_PARAMETER},
        {"entirely off the screen", kSet, {2000, 0, 2100, 10}, 8, ERROR_INVALID_PARAMETER},
        {"short data block", kSet, {0, 0, 5, 5}, 6, ERROR_INVALID_PARAMETER},
        {"short read block", kQuery, {0, 0, 0, 0}, 4, ERROR_INVALID_PARAMETER},
        {"other function", 0x6B, {0, 0, 5, 5}, 8, ERROR_INVALID_FUNCTION},
    };
    for (const Refusal& r : refusals) {
        // A copy, because call takes a pointer it can write through and the table is const.
        Region8 data = r.region;
        EXPECT_EQ(call(r.function, &data, r.size), r.rc) << r.name;
        EXPECT_EQ(query(), kept) << r.name;
    }
    ULONG length = 0;
    Region8 data{};
    // The function number is valid in category 7 only, so the category must be checked too.
    EXPECT_EQ(DosDevIOCtl(handle, 8, kQuery, nullptr, 0, nullptr, data.data(), 8, &length),
              ERROR_INVALID_FUNCTION);
}

// Does not use the MouseDevice fixture, whose SetUp requires the open to succeed.
TEST(MouseDeviceSetting, AbsentWhenTheMachineHasNone) {
    setenv("PLATFORM_DEVICES", "TIMER0$", 1);
    HFILE h = 0;
    ULONG action = 0;
    EXPECT_EQ(DosOpen("MOUSE$", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0x42, nullptr),
              ERROR_FILE_NOT_FOUND);
    // The environment belongs to the whole process, so without this later tests would find no
    // mouse either.
    unsetenv("PLATFORM_DEVICES");
}

// With PM running, a new rectangle brings the pointer inside it at once.
class MouseDeviceWithPm : public pmtest::PmTest {};

TEST_F(MouseDeviceWithPm, SettingMovesThePointerInside) {
    HWND w = topWindow(0, 0, 1024, 768);
    // Outside the coming rectangle on both axes: column 900 is beyond 639 and row 667 beyond 479.
    WinSetPointerPos(HWND_DESKTOP, 900, 100);  // screen row 667
    pumpAll();
    HFILE h = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen("MOUSE$", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0x42, nullptr),
              NO_ERROR);
    Region8 frame{0, 0, 639, 479};
    ULONG length = 0;
    ASSERT_EQ(DosDevIOCtl(h, kCategory, kSet, nullptr, 0, nullptr, frame.data(), 8, &length),
              NO_ERROR);
    pumpAll();
    POINTL p{};
    WinQueryPointerPos(HWND_DESKTOP, &p);
    EXPECT_EQ(p.x, 639);
    // The pointer stops at the nearest corner, row 479, which is y = 767 - 479 = 288 counted from
    // the bottom.
    EXPECT_EQ(p.y, 767 - 479);
    EXPECT_FALSE(pmtest::Recorder::get().of(WM_MOUSEMOVE, w).empty());
    // This fixture does not reset the rectangle, so the test puts the whole screen back itself.
    Region8 whole{0, 0, 1023, 767};
    DosDevIOCtl(h, kCategory, kSet, nullptr, 0, nullptr, whole.data(), 8, &length);
    DosClose(h);
}

}  // namespace
