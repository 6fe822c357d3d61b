// WM_PRESENT of the sample's 640 x 480 x 32 frame in full screen (through the real kavrith on a
// headless machine) beside the same present in the window (the library's own blitter), measured
// in one run in wall-clock time, since the server's copy runs in another process. The summary
// gives presents per second of both paths, their ratio, and the p50 and p99 of one present.
#include <benchmark/benchmark.h>
#include <platform/dos.h>
#include <platform/pm.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "state/client.h"

using namespace zentravo;

namespace {

const std::string machineChosen =
    testing_support::useOwnMachine("bench-fs", testing_support::MachineOptions().ownFolder())
        .machine;

constexpr int32_t kModes[] = {640, 480, 32, 0};
HEV presentSem = 0;
std::map<std::string, std::vector<double>> samples;  // microseconds per present

void presentAndWait() {
    ULONG count = 0;
    DosResetEventSem(presentSem, &count);
    WinPostMsg(mglclient.hwndClient, WM_PRESENT, nullptr, nullptr);
    DosWaitEventSem(presentSem, 10000);
}

bool open() {
    if (mglclient.hwndClient) return true;
    const ClientEvents events{};
    if (KVC_init(640, 480, 32, 0, 0, 0, 639, 479, &events, "BenchFullScreen", "Bench", kModes, 60,
                 0, 0) != 0)
        return false;
    DosCreateEventSem(nullptr, &presentSem, 0, FALSE);
    sharedStore(mglclient.presentSem, presentSem);
    return true;
}

// The toggle runs on the display thread; the listener reports the switch.
bool switchTo(bool fullScreen) {
    if ((sharedLoad(mglclient.fullScreenActive) != 0) == fullScreen) return true;
    WinSendMsg(mglclient.hwndClient, WM_TOGGLE_FULLSCREEN, nullptr, nullptr);
    for (int i = 0; i < 10000; ++i) {
        if ((sharedLoad(mglclient.fullScreenActive) != 0) == fullScreen) {
            presentAndWait();  // the present the switch posted is out of the way
            presentAndWait();
            return true;
        }
        DosSleep(1);
    }
    return false;
}

void presentCase(benchmark::State& state, bool fullScreen) {
    if (!open() || !switchTo(fullScreen)) {
        state.SkipWithError("no session or no switch");
        return;
    }
    auto& times = samples[fullScreen ? "full screen" : "window"];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        presentAndWait();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<size_t>(p * (v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    for (bool fullScreen : {false, true})
        benchmark::RegisterBenchmark(fullScreen ? "Present/full screen" : "Present/window",
                                     presentCase, fullScreen)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (mglclient.hwndClient) KVC_shutdown();

    std::printf("\n%-12s %12s %10s %10s\n", "path", "presents/s", "p50 us", "p99 us");
    double rate[2] = {0, 0};
    int i = 0;
    for (const char* path : {"window", "full screen"}) {
        const auto& v = samples[path];
        double total = 0;
        for (double t : v) total += t;
        rate[i] = total > 0 ? v.size() * 1e6 / total : 0;
        std::printf("%-12s %12.0f %10.0f %10.0f\n", path, rate[i], percentile(v, 0.5),
                    percentile(v, 0.99));
        ++i;
    }
    if (rate[0] > 0)
        std::printf("full screen / window presents per second: %.2f (target at least 0.50)\n",
                    rate[1] / rate[0]);
    return 0;
}
