// The game the latency benchmark measures: a 640 x 480, 32-bit frame that answers each key press
// with the colour of its answer (latency_protocol.h), in the window or in full screen.
//   pipeline: the input callback fills the frame and posts WM_PRESENT at once, so the time
//             measured is the road through the library and the platform alone;
//   paced:    a frame loop at 60 frames a second on the library's timer (Timer0) draws every
//             frame, and the answer in the frame after the key, as a game does.
// Usage: bench_latency_client window|fullscreen pipeline|paced [TRACE_FILE]
// With PLATFORM_LATENCY_TRACE=1 it marks when its callback begins and when it posts the present
// that carries an answer, and at its end writes the machine's marks to TRACE_FILE ("HOP NS" per
// line). SIGTERM or SIGINT closes the window and ends it.
#include <platform/dos.h>
#include <platform/latency_trace.h>
#include <platform/pm.h>
#include <zentravo.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "latency_protocol.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
const int32_t kModes[] = {kWidth, kHeight, 32, 0, 0, 0};

bool paced = false;
uint32_t* frame = nullptr;
std::atomic<uint32_t> answers{0};  // key presses answered so far
std::atomic<bool> closed{false};
volatile std::sig_atomic_t stopAsked = 0;

// The library's threads write the record: its words are read whole.
template <typename T>
T load(T& word) {
    return std::atomic_ref<T>(word).load();
}

void fill(uint32_t colour) {
    // The frame is RGB4 (red in the lowest byte); red and blue hold the same byte.
    for (int32_t i = 0; i < kWidth * kHeight; ++i) frame[i] = colour;
}

void present() {
    WinPostMsg(load(KVC_clientState()->hwndClient), WM_PRESENT, nullptr, nullptr);
}

// On the display thread (window) or the listener thread (full screen).
void onInput(int32_t kind, int32_t, int32_t) {
    if (kind != INPUT_KEY_DOWN) return;
    platform::traceLatencyHop(platform::LatencyHop::InputEventCalled);
    const uint32_t answer = answers.fetch_add(1) + 1;
    if (paced) return;  // the next frame shows it
    fill(latency::answerColour(answer, latency::kUnpacedGreen));
    platform::traceLatencyHop(platform::LatencyHop::PresentPosted);  // before: it may run at once
    present();
}

void onClose(uint32_t) {
    closed = true;
}

void onSignal(int) {
    stopAsked = 1;
}

// Waits (in short sleeps: start-up only) until the condition holds; false after ten seconds.
template <typename Condition>
bool waitFor(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        DosSleep(10);
    }
    return condition();
}

void announce(bool fullScreen) {
    ClientState* s = KVC_clientState();
    if (fullScreen) {
        std::printf("ready %d %d %d %d\n", kWidth / 2, kHeight / 2, kWidth, kHeight);
    } else {
        RECTL desktop{};
        WinQueryWindowRect(HWND_DESKTOP, &desktop);
        const int32_t x = load(s->windowX) + load(s->windowWidth) / 2;
        const int32_t y = load(s->windowY) + load(s->windowHeight) / 2;
        std::printf("ready %d %d %d %d\n", x, y, static_cast<int>(desktop.xRight - desktop.xLeft),
                    static_cast<int>(desktop.yTop - desktop.yBottom));
    }
    std::fflush(stdout);
}

void writeTrace(const char* path) {
    if (!path || !platform::latencyTraceOn()) return;
    FILE* out = std::fopen(path, "w");
    if (!out) return;
    for (const platform::LatencyMark& m : platform::latencyMarks())
        std::fprintf(out, "%u %llu\n", static_cast<unsigned>(m.hop),
                     static_cast<unsigned long long>(m.ns));
    std::fclose(out);
}

// A game's frame loop at 60 frames a second; the answer shows in the frame after the key.
void pacedLoop() {
    KVC_setTimingMode(1);
    KVC_setFrameRate(latency::kPacedRate);
    uint32_t shown = answers.load();
    for (uint32_t n = 0; !closed && !stopAsked; ++n) {
        KVC_flushUserInput();
        KVC_blockUntilFrameReady();
        const uint32_t answer = answers.load();
        fill(latency::answerColour(answer, n));
        KVC_advanceFrame(0);
        if (answer != shown) platform::traceLatencyHop(platform::LatencyHop::PresentPosted);
        present();
        shown = answer;
    }
    KVC_setFrameRate(0);
}

// The answers come from the callback. In full screen the server hands its input over only when
// asked: the loop asks every millisecond, as a game running flat out would.
void pipelineLoop(bool fullScreen) {
    while (!closed && !stopAsked) {
        if (fullScreen) KVC_flushUserInput();
        DosSleep(fullScreen ? 1 : 20);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "window") != 0 && std::strcmp(argv[1], "fullscreen")) ||
        (std::strcmp(argv[2], "pipeline") != 0 && std::strcmp(argv[2], "paced") != 0)) {
        std::fprintf(stderr,
                     "usage: bench_latency_client window|fullscreen pipeline|paced [TRACE_FILE]\n");
        return 2;
    }
    const bool fullScreen = std::strcmp(argv[1], "fullscreen") == 0;
    paced = std::strcmp(argv[2], "paced") == 0;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    ClientEvents events = {nullptr, nullptr, onInput, onClose, nullptr};
    if (KVC_init(kWidth, kHeight, 32, 0, 0, 0, kWidth - 1, kHeight - 1, &events, "LatencyClient",
                 "Latency Client", kModes, 60, 0, 0) != 0) {
        std::fprintf(stderr, "bench_latency_client: the library did not start\n");
        KVC_waitForShutdown();
        return 1;
    }
    ClientState* state = KVC_clientState();
    frame = reinterpret_cast<uint32_t*>(state->frameBuffer.get());
    fill(latency::answerColour(0, paced ? 0 : latency::kUnpacedGreen));
    bool up = waitFor([&] { return load(state->windowWidth) > 0; });
    if (up && fullScreen) {
        WinPostMsg(load(state->hwndClient), WM_TOGGLE_FULLSCREEN, nullptr, nullptr);
        up = waitFor([&] { return load(state->fullScreenActive) != 0; });
    }
    if (!up) {
        std::fprintf(stderr, "bench_latency_client: the %s did not come up\n",
                     fullScreen ? "full screen" : "window");
        WinPostMsg(load(state->hwndFrame), WM_CLOSE, nullptr, nullptr);
        KVC_waitForShutdown();
        return 1;
    }
    present();
    announce(fullScreen);

    if (paced)
        pacedLoop();
    else
        pipelineLoop(fullScreen);
    if (!closed) WinPostMsg(load(state->hwndFrame), WM_CLOSE, nullptr, nullptr);
    KVC_waitForShutdown();
    writeTrace(argc > 3 ? argv[3] : nullptr);
    return 0;
}
