// The server side of a full-screen present, through the real kavrith: KAVRITH_BLIT of a
// 640x480x32 frame to a 640x480x32 mode and KAVRITH_STRETCH_BLIT of it to 1024x768, each a
// queue write, the server's blit and the wake-up; an empty blit gives the queue-write to
// wake-up time alone. The reference, measured in the same run: a memcpy of the frame plus a
// one-byte pipe ping-pong between two processes. Target: the 640x480 blit's round trip within
// 1.5 x (memcpy + ping-pong), compared by medians.
#include <benchmark/benchmark.h>
#include <platform/dos.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "peer_process.h"
#include "protocol_client.h"
#include "server_process.h"

namespace {

using namespace server_test;

constexpr int32_t kFrameW = 640, kFrameH = 480;
constexpr size_t kFrameBytes = size_t{kFrameW} * kFrameH * 4;

// Samples of every repetition, by benchmark name, in microseconds.
std::map<std::string, std::vector<double>>& samples() {
    static std::map<std::string, std::vector<double>> all;
    return all;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times one iteration of body into the named samples.
template <typename Body>
void timed(benchmark::State& state, const char* name, Body body) {
    auto& out = samples()[name];
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        body();
        out.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    state.SetItemsProcessed(state.iterations());
}

// The server, one client with a frame attached, for the whole run.
struct Link {
    ServerSession server;
    ProtocolClient client{"BenchPresent"};
    void* frame = nullptr;
    uint32_t dc = 0;
    int32_t modeWidth = 0;
    bool ok = false;

    Link() {
        if (!server.started() || !client.init()) return;
        DosAllocSharedMem(&frame, nullptr, kFrameBytes,
                          PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GETTABLE);
        if (!frame) return;
        auto* bytes = static_cast<uint8_t*>(frame);
        for (size_t i = 0; i < kFrameBytes; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
        ok = mode(640, 480);
        dc = client.attach(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame)), kFrameW,
                           kFrameH, 32);
        ok = ok && dc != 0;
    }
    ~Link() {
        if (ok) client.request(KAVRITH_CLOSE);
        server.waitForEnd();
        if (frame) DosFreeMem(frame);
    }
    bool mode(int32_t width, int32_t height) {
        if (modeWidth == width) return true;
        modeWidth = width;
        return client.setMode(width, height, 32);
    }
};
std::unique_ptr<Link> theLink;

bool ready(benchmark::State& state, int32_t width, int32_t height) {
    if (!theLink) theLink = std::make_unique<Link>();
    if (theLink->ok && theLink->mode(width, height)) return true;
    state.SkipWithError("the server could not be started or its mode set");
    return false;
}

void MemcpyFrame(benchmark::State& state) {
    std::vector<uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
    timed(state, "memcpy", [&] {
        std::memcpy(to.data(), from.data(), kFrameBytes);
        benchmark::ClobberMemory();
    });
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFrameBytes));
}

void PipePingPong(benchmark::State& state) {
    PeerProcess echo({"pipe-echo"}, std::getenv("PLATFORM_MACHINE"));
    timed(state, "pipe", [&] {
        echo.write("\n");
        benchmark::DoNotOptimize(echo.readLine(std::chrono::seconds(10)));
    });
}

void EmptyBlitRoundTrip(benchmark::State& state) {
    if (!ready(state, 640, 480)) return;
    timed(state, "empty", [&] { theLink->client.blit(theLink->dc, 0, 0, 0, 0, 0, 0); });
}

void Blit640To640(benchmark::State& state) {
    if (!ready(state, 640, 480)) return;
    timed(state, "blit", [&] { theLink->client.blit(theLink->dc, 0, 0, kFrameW, kFrameH, 0, 0); });
}

void Stretch640To1024(benchmark::State& state) {
    if (!ready(state, 1024, 768)) return;
    timed(state, "stretch",
          [&] { theLink->client.stretch(theLink->dc, 0, 0, kFrameW, kFrameH, 0, 0, 1024, 768); });
}

}  // namespace

BENCHMARK(MemcpyFrame)->UseRealTime()->MinTime(0.5)->Repetitions(5);
BENCHMARK(PipePingPong)->UseRealTime()->MinTime(0.5)->Repetitions(5);
BENCHMARK(EmptyBlitRoundTrip)->UseRealTime()->MinTime(0.5)->Repetitions(5);
BENCHMARK(Blit640To640)->UseRealTime()->MinTime(0.5)->Repetitions(5);
BENCHMARK(Stretch640To1024)->UseRealTime()->MinTime(0.5)->Repetitions(5);

int main(int argc, char** argv) {
    enterMachine("bench-kavrith", "640x480x32,1024x768x32");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theLink.reset();

    const double copy = median(samples()["memcpy"]), pipe = median(samples()["pipe"]);
    const double empty = median(samples()["empty"]), blit = median(samples()["blit"]);
    const double stretch = median(samples()["stretch"]);
    std::printf("\nmedians over all repetitions (a shared machine: noisy)\n");
    std::printf("memcpy of the 640x480x32 frame:      %9.1f us\n", copy);
    std::printf("pipe ping-pong:                      %9.1f us\n", pipe);
    std::printf("queue write to wake-up (empty blit): %9.1f us\n", empty);
    std::printf("KAVRITH_BLIT 640x480 -> 640x480:     %9.1f us  (%.0f requests/s)\n", blit,
                blit > 0 ? 1e6 / blit : 0.0);
    std::printf("KAVRITH_STRETCH_BLIT -> 1024x768:    %9.1f us  (%.0f requests/s)\n", stretch,
                stretch > 0 ? 1e6 / stretch : 0.0);
    if (copy + pipe > 0)
        std::printf("ratio blit / (memcpy + ping-pong): %.2f (target: <= 1.5)\n",
                    blit / (copy + pipe));
    return 0;
}
