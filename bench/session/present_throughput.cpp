// WM_PRESENT to visible pixels for a 640 x 480 frame at 1:1 and at 2:1, through DIVE's blitter
// ("BGR4" frame) and through the library's own blitter ("RGB4" frame), on a headless machine.
// Measured in one run: the whole present (post, blit on the display thread, presentSem), the
// blit alone (the chosen routine over the visible rectangles, called here under the same lock),
// and a memcpy of the destination bytes as the bandwidth reference. The summary gives presents
// per second of process CPU time, the share of a present spent in the blit, and the blit against
// memcpy.
#include <benchmark/benchmark.h>
#include <platform/dive.h>
#include <platform/dos.h>
#include <platform/pm.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "blitters/blitter_table.h"
#include "blitters/regions.h"
#include "state/client.h"
#include "state/presentation_path.h"
#include "window/blitter_choice.h"

using namespace zentravo;

namespace {

const std::string machineChosen =
    testing_support::useOwnMachine(
        "bench-session",
        testing_support::MachineOptions().set("PLATFORM_SCREEN", "1600x1200:BGR4").ownFolder())
        .machine;

struct Config {
    bool dive;
    int scale;  // 1 or 2
    std::string name() const {
        return std::string(dive ? "dive" : "direct") + (scale == 1 ? "/1:1" : "/2:1");
    }
};

Config current{false, 0};
HEV presentSem = 0;
std::map<std::string, double> nsPerOp;

void presentAndWait() {
    ULONG count = 0;
    DosResetEventSem(presentSem, &count);
    WinPostMsg(mglclient.hwndClient, WM_PRESENT, nullptr, nullptr);
    DosWaitEventSem(presentSem, 10000);
}

bool useSession(const Config& c) {
    if (current.scale && current.dive == c.dive && current.scale == c.scale) return true;
    if (current.scale && current.dive != c.dive) KVC_shutdown();
    if (!current.scale || current.dive != c.dive) {
        const ClientEvents events{};
        if (KVC_init(640, 480, 32, c.dive ? 2 : 0, 0, 0, 639, 479, &events, "BenchSession",
                     "Bench session", nullptr, 60, 0, 0) != 0)
            return false;
        if (!presentSem) DosCreateEventSem(nullptr, &presentSem, 0, FALSE);
        sharedStore(mglclient.presentSem, presentSem);
    }
    const USHORT scale = static_cast<USHORT>(1000 * c.scale);
    WinPostMsg(mglclient.hwndClient, WM_SET_SCALE, MPFROM2SHORT(scale, scale), MPFROMLONG(1));
    presentAndWait();
    presentAndWait();
    // Drawn once the window is idle, so no blit reads it meanwhile.
    uint8_t* frame = mglclient.frameBuffer;
    for (size_t i = 0; i < 640u * 480u * 4u; ++i) frame[i] = static_cast<uint8_t>(i * 7);
    current = c;
    return true;
}

// CPU time of the whole process, so a present counts the display thread's work too, and a
// loaded machine stretches it less than the wall clock.
double processNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

template <typename Fn>
void timed(benchmark::State& state, const std::string& key, Fn fn) {
    const double start = processNs();
    int64_t n = 0;
    for (auto _ : state) {
        fn();
        ++n;
    }
    if (n) nsPerOp[key] = (processNs() - start) / n;
}

void presentCase(benchmark::State& state, Config c) {
    if (!useSession(c)) {
        state.SkipWithError("KVC_init failed");
        return;
    }
    timed(state, "present " + c.name(), presentAndWait);
}

void blitCase(benchmark::State& state, Config c) {
    if (!useSession(c)) {
        state.SkipWithError("KVC_init failed");
        return;
    }
    // The window path's repaint: the chosen blit of the whole frame under sessionLocks.offsetMaps.
    timed(state, "blit " + c.name(), [] { windowPath().repaint(); });
}

void memcpyCase(benchmark::State& state, int scale) {
    const size_t bytes = 640u * 480u * 4u * scale * scale;
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    timed(state, "memcpy " + std::to_string(scale), [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    });
}

}  // namespace

int main(int argc, char** argv) {
    const Config configs[] = {{true, 1}, {true, 2}, {false, 1}, {false, 2}};
    for (const Config& c : configs) {
        benchmark::RegisterBenchmark(("Present/" + c.name()).c_str(), presentCase, c)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Blit/" + c.name()).c_str(), blitCase, c)
            ->Unit(benchmark::kMicrosecond);
    }
    for (int scale : {1, 2})
        benchmark::RegisterBenchmark(("Memcpy/" + std::to_string(scale) + ":1").c_str(), memcpyCase,
                                     scale)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (current.scale) KVC_shutdown();

    std::printf("\n%-14s %12s %12s %14s\n", "path", "presents/s", "blit share", "blit/memcpy");
    for (const Config& c : configs) {
        const double present = nsPerOp["present " + c.name()];
        const double blit = nsPerOp["blit " + c.name()];
        const double copy = nsPerOp["memcpy " + std::to_string(c.scale)];
        if (present <= 0 || blit <= 0 || copy <= 0) continue;
        std::printf("%-14s %12.0f %11.0f%% %13.2fx\n", c.name().c_str(), 1e9 / present,
                    100.0 * blit / present, blit / copy);
    }
    return 0;
}
