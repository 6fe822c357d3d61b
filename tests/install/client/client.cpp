// A small game as one outside this tree writes it against the installed library: a 320 x 200
// frame, green above and blue below, shown until Esc; any other key switches between the window
// and full screen.
#include <platform/pm.h>
#include <zentravo.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 200;
constexpr uint32_t kGreen = 0x0000C000;  // 0x00BBGGRR, the red-first 32-bit frame format
constexpr uint32_t kBlue = 0x00C00000;
constexpr int32_t kEsc = 1;  // MGL key code
const int32_t kModes[] = {320, 200, 32, 640, 480, 32, 0, 0, 0};

std::atomic<bool> closed{false};  // set on the library's display thread

// Posts to one of the record's window handles, which the display thread writes.
void post(uint32_t& hwnd, ULONG msg) {
    WinPostMsg(std::atomic_ref<uint32_t>(hwnd).load(), msg, nullptr, nullptr);
}

void onInput(int32_t kind, int32_t a, int32_t) {
    if (kind != INPUT_KEY_DOWN) return;
    ClientState* state = KVC_clientState();
    post(state->hwndFrame, a == kEsc ? WM_CLOSE : WM_TOGGLE_FULLSCREEN);
}

void onClose(uint32_t) {
    closed = true;
}

}  // namespace

int main() {
    ClientEvents events = {nullptr, nullptr, onInput, onClose, nullptr};
    if (KVC_init(kWidth, kHeight, 32, 0, 0, 0, kWidth - 1, kHeight - 1, &events, "InstallCheck",
                 "Zentravo Install Check", kModes, 60, 0, 0) != 0) {
        std::fprintf(stderr, "client: the library did not start\n");
        KVC_waitForShutdown();
        return 1;
    }
    auto* frame = reinterpret_cast<uint32_t*>(KVC_clientState()->frameBuffer.get());
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            frame[y * kWidth + x] = y < kHeight / 2 ? kGreen : kBlue;

    KVC_setTimingMode(0);
    KVC_setFrameRate(30);
    while (!closed) {
        KVC_flushUserInput();
        KVC_blockUntilFrameReady();
        KVC_advanceFrame(0);
        post(KVC_clientState()->hwndClient, WM_PRESENT);
    }
    KVC_setFrameRate(0);
    KVC_waitForShutdown();
    return 0;
}
