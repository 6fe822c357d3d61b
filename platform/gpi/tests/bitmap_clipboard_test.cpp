// Bitmaps and the machine's clipboard: headers that do not add up are refused with the reason
// in WinGetLastError and the data never read past; a bitmap on the clipboard reads back as its
// pixels (padding dropped, rows turned top-down), outlives the process that made it, and the
// clipboard's open/owner/empty rules hold across threads.
#include <platform/clipboard_image.h>
#include <sys/wait.h>
#include <testing/guarded_memory.h>
#include <testing/pm_test_support.h>
#include <testing/program_directory.h>

#include <cstring>
#include <thread>

namespace {

constexpr uint32_t kChildColour = 0x123456;

// A 24-bit bitmap header of cx x cy.
BITMAPINFOHEADER2 header24(ULONG cx, ULONG cy) {
    BITMAPINFOHEADER2 h{};
    h.cbFix = sizeof h;
    h.cx = cx;
    h.cy = cy;
    h.cPlanes = 1;
    h.cBitCount = 24;
    return h;
}
ULONG rowBytes(ULONG cx) {
    return (cx * 3 + 3) & ~3u;
}

// A bitmap of one colour, made in a memory device context and left to the caller.
HBITMAP solidBitmap(ULONG cx, ULONG cy, uint32_t rgb) {
    DEVOPENSTRUC open{nullptr, "DISPLAY", nullptr, nullptr, nullptr};
    const HDC dc = DevOpenDC(0, OD_MEMORY, "*", 5, &open, 0);
    SIZEL size{0, 0};
    const HPS ps = GpiCreatePS(0, dc, &size, PU_PELS | GPIA_ASSOC);
    std::vector<uint8_t> data(size_t{rowBytes(cx)} * cy);
    for (ULONG y = 0; y < cy; ++y)
        for (ULONG x = 0; x < cx; ++x) {
            uint8_t* p = data.data() + y * rowBytes(cx) + x * 3;
            p[0] = rgb & 0xFF;
            p[1] = rgb >> 8 & 0xFF;
            p[2] = rgb >> 16 & 0xFF;
        }
    const BITMAPINFOHEADER2 h = header24(cx, cy);
    const HBITMAP bitmap = GpiCreateBitmap(ps, &h, CBM_INIT, data.data(), &h);
    GpiDestroyPS(ps);
    DevCloseDC(dc);
    return bitmap;
}

// Run as a child (BITMAP_CHILD set): puts a 2 x 2 bitmap on the parent's machine's clipboard
// and ends, so the parent can see the bitmap outlive its maker.
const bool childDone = [] {
    if (!std::getenv("BITMAP_CHILD")) return false;
    const HBITMAP bitmap = solidBitmap(2, 2, kChildColour);
    const bool ok = bitmap && WinOpenClipbrd(0) && WinEmptyClipbrd(0) &&
                    WinSetClipbrdData(0, bitmap, CF_BITMAP, CFI_HANDLE) && WinCloseClipbrd(0);
    std::_Exit(ok ? 0 : 1);
    return true;
}();
const bool machineChosen = (pmtest::chooseMachine("gpi-bitmaps"), true);

ERRORID errorOf(ERRORID code) {
    return SEVERITY_ERROR << 16 | code;
}

class Bitmaps : public pmtest::PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        DEVOPENSTRUC open{nullptr, "DISPLAY", nullptr, nullptr, nullptr};
        dc = DevOpenDC(hab, OD_MEMORY, "*", 5, &open, 0);
        ASSERT_NE(dc, DEV_ERROR);
        SIZEL size{0, 0};
        ps = GpiCreatePS(hab, dc, &size, PU_PELS | GPIA_ASSOC);
        ASSERT_NE(ps, GPI_ERROR);
    }
    void TearDown() override {
        EXPECT_TRUE(GpiDestroyPS(ps));
        EXPECT_EQ(DevCloseDC(dc), dc);
        if (WinOpenClipbrd(hab)) {
            WinEmptyClipbrd(hab);
            WinCloseClipbrd(hab);
        }
        PmTest::TearDown();
    }
    HDC dc = 0;
    HPS ps = 0;
};

TEST_F(Bitmaps, HeadersThatDoNotAddUpAreRefusedWithTheReason) {
    const ULONG cx = 3, cy = 2;
    // The data is exactly as long as a 3 x 2 bitmap and ends at an inaccessible page.
    testing_support::GuardedMemory data(size_t{rowBytes(cx)} * cy,
                                        testing_support::GuardLayout().endAtGuard());
    struct Case {
        const char* what;
        void (*change)(BITMAPINFOHEADER2& header, BITMAPINFOHEADER2& info);
        ERRORID error;
    };
    const Case cases[] = {
        {"short record", [](auto& h, auto&) { h.cbFix = 40; }, PMERR_INV_INFO_TABLE},
        {"8 bits", [](auto& h, auto&) { h.cBitCount = 8; }, PMERR_INV_INFO_TABLE},
        {"two planes", [](auto& h, auto&) { h.cPlanes = 2; }, PMERR_INV_INFO_TABLE},
        {"compressed", [](auto& h, auto&) { h.ulCompression = 1; }, PMERR_INV_INFO_TABLE},
        {"no width", [](auto& h, auto&) { h.cx = 0; }, PMERR_INV_BITMAP_DIMENSION},
        {"huge height", [](auto& h, auto&) { h.cy = 70000; }, PMERR_INV_BITMAP_DIMENSION},
        {"size without padding", [](auto& h, auto&) { h.cbImage = 9 * 2; }, PMERR_INV_INFO_TABLE},
        {"info taller", [](auto&, auto& i) { i.cy = 3; }, PMERR_INV_INFO_TABLE},
        {"info wider", [](auto&, auto& i) { i.cx = 4; }, PMERR_INV_INFO_TABLE},
        {"info size larger", [](auto&, auto& i) { i.cbImage = 64; }, PMERR_INV_INFO_TABLE},
    };
    for (const Case& c : cases) {
        BITMAPINFOHEADER2 header = header24(cx, cy), info = header24(cx, cy);
        c.change(header, info);
        WinGetLastError(hab);
        EXPECT_EQ(GpiCreateBitmap(ps, &header, CBM_INIT, data.data(), &info), 0u) << c.what;
        EXPECT_EQ(WinGetLastError(hab), errorOf(c.error)) << c.what;
    }
    const BITMAPINFOHEADER2 good = header24(cx, cy);
    EXPECT_EQ(GpiCreateBitmap(ps, &good, CBM_INIT, nullptr, &good), 0u);
    EXPECT_EQ(WinGetLastError(hab), errorOf(PMERR_INV_INFO_TABLE));
    EXPECT_EQ(GpiCreateBitmap(ps + 1, &good, CBM_INIT, data.data(), &good), 0u);
    EXPECT_EQ(WinGetLastError(hab), errorOf(PMERR_INVALID_HPS));
    // The header's exact size, stated or not, is read to its last byte and no further.
    BITMAPINFOHEADER2 stated = good;
    stated.cbImage = rowBytes(cx) * cy;
    for (const BITMAPINFOHEADER2& h : {good, stated}) {
        const HBITMAP bitmap = GpiCreateBitmap(ps, &h, CBM_INIT, data.data(), &h);
        ASSERT_NE(bitmap, 0u);
        EXPECT_TRUE(GpiDeleteBitmap(bitmap));
        EXPECT_FALSE(GpiDeleteBitmap(bitmap));
        EXPECT_EQ(WinGetLastError(hab), errorOf(PMERR_INV_HBITMAP));
    }
}

TEST_F(Bitmaps, DeviceContextsAndSpacesGoInOrder) {
    EXPECT_EQ(DevOpenDC(hab, 1, "*", 0, nullptr, 0), DEV_ERROR);
    EXPECT_EQ(WinGetLastError(hab), errorOf(PMERR_INV_DC_TYPE));
    SIZEL size{0, 0};
    EXPECT_EQ(GpiCreatePS(hab, dc, &size, PU_PELS | GPIA_ASSOC), GPI_ERROR);  // one per context
    EXPECT_EQ(WinGetLastError(hab), errorOf(PMERR_HDC_BUSY));
    EXPECT_EQ(DevCloseDC(dc), DEV_ERROR);  // its space is still there
    EXPECT_EQ(WinGetLastError(hab), errorOf(PMERR_HDC_BUSY));
    EXPECT_EQ(GpiCreatePS(hab, dc + 0x1000, &size, PU_PELS | GPIA_ASSOC), GPI_ERROR);
    EXPECT_EQ(WinGetLastError(hab), errorOf(PMERR_INV_HDC));
}

TEST_F(Bitmaps, TheClipboardHoldsTheBitmapAsItsPixels) {
    // 3 x 2 pixels, bottom row first, each row padded with two bytes the reader must skip.
    const uint8_t data[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xEE, 0xEE, 0xEE,  //
                            10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE};
    const BITMAPINFOHEADER2 h = header24(3, 2);
    const HBITMAP bitmap = GpiCreateBitmap(ps, &h, CBM_INIT, data, &h);
    ASSERT_NE(bitmap, 0u);

    EXPECT_FALSE(WinSetClipbrdData(hab, bitmap, CF_BITMAP, CFI_HANDLE));
    EXPECT_EQ(WinGetLastError(hab), errorOf(PMERR_CLIPBRD_NOT_OPEN));
    const uint32_t serial = platform::clipboardSerial();
    ASSERT_TRUE(WinOpenClipbrd(hab));
    ASSERT_TRUE(WinSetClipbrdOwner(hab, 0x77));
    ASSERT_TRUE(WinEmptyClipbrd(hab));
    EXPECT_FALSE(WinSetClipbrdData(hab, bitmap, CF_BITMAP + 1, CFI_HANDLE));
    EXPECT_EQ(WinGetLastError(hab), errorOf(PMERR_INV_CLIPBRD_FORMAT));
    ASSERT_TRUE(WinSetClipbrdData(hab, bitmap, CF_BITMAP, CFI_HANDLE));
    EXPECT_EQ(WinQueryClipbrdData(hab, CF_BITMAP), bitmap);
    EXPECT_EQ(WinQueryClipbrdOwner(hab), 0x77u);
    // Another thread finds it open here and is refused at once.
    bool otherOpened = true;
    ERRORID otherError = 0;
    std::thread([&] {
        otherOpened = WinOpenClipbrd(0);
        otherError = WinGetLastError(0);
    }).join();
    EXPECT_FALSE(otherOpened);
    EXPECT_EQ(otherError, errorOf(PMERR_CLIPBRD_BUSY));
    ASSERT_TRUE(WinCloseClipbrd(hab));
    EXPECT_NE(platform::clipboardSerial(), serial);

    // The clipboard owns it now: its maker can no longer delete it.
    EXPECT_FALSE(GpiDeleteBitmap(bitmap));
    platform::ClipboardImage image;
    ASSERT_TRUE(platform::readClipboardImage(&image));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    const std::vector<uint8_t> rgb = {12, 11, 10, 15, 14, 13, 18, 17, 16,  //
                                      3,  2,  1,  6,  5,  4,  9,  8,  7};
    EXPECT_EQ(image.rgb, rgb);

    std::thread([&] {
        otherOpened = WinOpenClipbrd(0) && WinEmptyClipbrd(0) && WinCloseClipbrd(0);
    }).join();
    EXPECT_TRUE(otherOpened);
    EXPECT_FALSE(platform::readClipboardImage(&image));
}

TEST_F(Bitmaps, TheClipboardBitmapOutlivesTheProcessThatMadeIt) {
    const uint32_t serial = platform::clipboardSerial();
    const std::string self = testing_support::programPath();
    ASSERT_FALSE(self.empty());
    const std::string command = "BITMAP_CHILD=1 " + self;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(platform::waitClipboardChange(serial, 10000));
    platform::ClipboardImage image;
    ASSERT_TRUE(platform::readClipboardImage(&image));
    ASSERT_EQ(image.rgb.size(), 12u);
    for (size_t i = 0; i < image.rgb.size(); i += 3)
        EXPECT_EQ(uint32_t(image.rgb[i]) << 16 | image.rgb[i + 1] << 8 | image.rgb[i + 2],
                  kChildColour);
}

}  // namespace
