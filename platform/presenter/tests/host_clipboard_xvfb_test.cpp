// The clipboard's bitmap on the X11 host's CLIPBOARD selection (run under xvfb-run): a bitmap
// put on the machine's clipboard is offered as image/png, and xclip reads back a PNG with the
// same pixels; a new bitmap replaces the offer, however quickly the bitmaps follow each other.
#include <platform/clipboard_image.h>
#include <png.h>
#include <testing/desktop_host.h>

#include <cstdio>

#include "../presenter.h"

namespace {

using namespace platform::presenter;

const std::string kMachine = presentertest::chooseMachine("host-clipboard-xvfb", "sdl");

// xclip's output for the CLIPBOARD selection in the given target; empty when it has none.
std::string xclip(const char* target) {
    std::string out;
    const std::string command =
        std::string("timeout 10 xclip -selection clipboard -t ") + target + " -o 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    pclose(pipe);
    return out;
}

struct Decoded {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
bool decodePng(const std::string& bytes, Decoded* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    image.format = PNG_FORMAT_RGB;
    out->width = image.width;
    out->height = image.height;
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

// Puts a width x height bitmap whose bytes follow seed onto the machine's clipboard.
bool putBitmap(ULONG width, ULONG height, uint8_t seed) {
    DEVOPENSTRUC open{nullptr, "DISPLAY", nullptr, nullptr, nullptr};
    const HDC dc = DevOpenDC(0, OD_MEMORY, "*", 5, &open, 0);
    SIZEL size{0, 0};
    const HPS ps = GpiCreatePS(0, dc, &size, PU_PELS | GPIA_ASSOC);
    BITMAPINFOHEADER2 h{};
    h.cbFix = sizeof h;
    h.cx = width;
    h.cy = height;
    h.cPlanes = 1;
    h.cBitCount = 24;
    std::vector<uint8_t> data(size_t((width * 3 + 3) & ~3u) * height);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(seed + i * 7);
    const HBITMAP bitmap = GpiCreateBitmap(ps, &h, CBM_INIT, data.data(), &h);
    GpiDestroyPS(ps);
    DevCloseDC(dc);
    return bitmap && WinOpenClipbrd(0) && WinEmptyClipbrd(0) &&
           WinSetClipbrdData(0, bitmap, CF_BITMAP, CFI_HANDLE) && WinCloseClipbrd(0);
}

class HostClipboardXvfb : public presentertest::DesktopHost {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X server: Xvfb is not installed";
        if (std::system("command -v xclip >/dev/null") != 0) GTEST_SKIP() << "xclip is missing";
        DesktopHost::SetUp();
        ASSERT_TRUE(waitPresenterStatus([](const PresenterStatus& s) { return s.running; }, 10000))
            << "the presenter did not open its window";
    }

    // The host's clipboard once it shows an image of the given size: the presenter takes the
    // selection on its own thread, so xclip is asked again until it does (10 s at most).
    static Decoded hostImage(uint32_t width, uint32_t height) {
        Decoded image;
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (decodePng(xclip("image/png"), &image) && image.width == width &&
                image.height == height)
                return image;
            usleep(100 * 1000);
        }
        return Decoded{};
    }
};

TEST_F(HostClipboardXvfb, TheCaptureCanBePastedOnTheHost) {
    for (const auto& [width, height, seed] : {std::tuple{5u, 3u, uint8_t{1}},  //
                                              std::tuple{64u, 48u, uint8_t{99}}}) {
        ASSERT_TRUE(putBitmap(width, height, seed));
        platform::ClipboardImage machine;
        ASSERT_TRUE(platform::readClipboardImage(&machine));
        const Decoded host = hostImage(width, height);
        ASSERT_EQ(host.width, width) << "the host's clipboard never showed the bitmap";
        EXPECT_EQ(host.height, height);
        EXPECT_EQ(host.rgb, machine.rgb);
        const std::string targets = xclip("TARGETS");
        EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    }
}

// Bitmaps put back to back: the presenter gives the selection up for each emptied clipboard and
// takes it again for the next bitmap; whatever order its X events come back in, the host ends
// up offering the last bitmap. The pause between emptying and the next bitmap grows from none to
// a few hundred microseconds, so that some of the presenter's wake-ups fall between the two.
TEST_F(HostClipboardXvfb, BitmapsInQuickSuccessionLeaveTheLastOnOffer) {
    constexpr uint32_t kLastWidth = 8 + 39;
    for (uint32_t width = 8; width <= kLastWidth; ++width) {
        ASSERT_TRUE(WinOpenClipbrd(0) && WinEmptyClipbrd(0) && WinCloseClipbrd(0));
        usleep((width - 8) * 10);
        ASSERT_TRUE(putBitmap(width, 4, static_cast<uint8_t>(width)));
    }
    platform::ClipboardImage machine;
    ASSERT_TRUE(platform::readClipboardImage(&machine));
    const Decoded host = hostImage(kLastWidth, 4);
    ASSERT_EQ(host.width, kLastWidth) << "the host's clipboard lost the last bitmap";
    EXPECT_EQ(host.rgb, machine.rgb);
}

}  // namespace
