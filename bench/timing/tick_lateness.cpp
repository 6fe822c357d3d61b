// How well frames are paced: for 30, 60 and 70 frames per second, the rate a client achieves
// and how late each tick comes (each frame in DosSleep mode) against the deadline its schedule
// defines (periods of whole milliseconds that carry their fractions), in Timer0 mode and in
// DosSleep mode. Measured in the same run: a bare clock_nanosleep loop on absolute deadlines of
// the same schedule, and a plain relative SDL_Delay(1000 / rate) loop. Also the length of one
// DosSleep(1) step beside a relative 1 ms clock_nanosleep.
//
// Each case runs for ZENTRAVO_TIMING_BENCH_SECONDS seconds (default 10). At the end a table
// shows every case with the targets: Timer0's rate within 0.05 % of the requested one, and its
// p99 lateness no more than 0.2 ms above the bare loop's.
#include <SDL2/SDL_timer.h>
#include <benchmark/benchmark.h>
#include <platform/dos.h>
#include <platform/timer_probe.h>
#include <stdlib.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "state/client.h"
#include "timing/timing.h"
#include "zentravo.h"

using namespace zentravo;

namespace {

enum Loop { kBare, kSdlDelay, kTimer0, kDosSleep };
const char* const kLoopNames[] = {"bare clock_nanosleep", "SDL_Delay relative", "Timer0",
                                  "DosSleep"};
const int kRates[] = {30, 60, 70};

int64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double seconds() {
    const char* text = std::getenv("ZENTRAVO_TIMING_BENCH_SECONDS");
    double s = text ? std::atof(text) : 10.0;
    return s > 0 ? s : 10.0;
}

// Whole milliseconds of the first n periods of the schedule at rate frames per second, with
// the fractions carried: n * (1000 div rate) plus the whole milliseconds of n - 1 fractions.
int64_t scheduleMs(int rate, int64_t n) {
    if (n <= 0) return 0;
    return n * (1000 / rate) + (n - 1) * (1000 % rate) / rate;
}

struct Result {
    double rateErrorPct = 0;
    double p50Us = 0;
    double p99Us = 0;
    size_t frames = 0;
};
std::map<std::pair<int, int>, Result> results;  // (loop, rate)

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Frame k came at times[k]; its deadline is deadlines[k]. The achieved rate is the inverse of
// the least-squares period of all the frames, so one late first or last frame does not decide it.
Result summarise(int rate, const std::vector<int64_t>& times,
                 const std::vector<int64_t>& deadlines) {
    Result r;
    r.frames = times.size();
    if (times.size() < 2) return r;
    std::vector<double> lateUs;
    for (size_t k = 0; k < times.size(); ++k)
        lateUs.push_back(static_cast<double>(times[k] - deadlines[k]) / 1000.0);
    const double n = static_cast<double>(times.size());
    double meanK = (n - 1) / 2, meanT = 0;
    for (int64_t t : times) meanT += static_cast<double>(t - times.front()) / n;
    double covariance = 0, variance = 0;
    for (size_t k = 0; k < times.size(); ++k) {
        double dk = static_cast<double>(k) - meanK;
        covariance += dk * (static_cast<double>(times[k] - times.front()) - meanT);
        variance += dk * dk;
    }
    double achieved = 1e9 * variance / covariance;
    r.rateErrorPct = 100.0 * std::fabs(achieved - rate) / rate;
    r.p50Us = percentile(lateUs, 0.50);
    r.p99Us = percentile(lateUs, 0.99);
    return r;
}

size_t framesFor(int rate) {
    return static_cast<size_t>(seconds() * rate) + 1;
}

Result runBare(int rate) {
    std::vector<int64_t> times, deadlines;
    const int64_t start = nowNs();
    for (size_t k = 0; k < framesFor(rate); ++k) {
        int64_t deadline = start + scheduleMs(rate, static_cast<int64_t>(k) + 1) * 1000000;
        timespec ts{static_cast<time_t>(deadline / 1000000000), deadline % 1000000000};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
        }
        times.push_back(nowNs());
        deadlines.push_back(deadline);
    }
    return summarise(rate, times, deadlines);
}

Result runSdlDelay(int rate) {
    std::vector<int64_t> times, deadlines;
    const int64_t start = nowNs();
    for (size_t k = 0; k < framesFor(rate); ++k) {
        SDL_Delay(static_cast<Uint32>(1000 / rate));
        times.push_back(nowNs());
        deadlines.push_back(start + scheduleMs(rate, static_cast<int64_t>(k) + 1) * 1000000);
    }
    return summarise(rate, times, deadlines);
}

// The library's frame loop with nothing drawn: wait, then end the frame.
Result runLibrary(int rate, bool timer0) {
    std::memset(&mglclient, 0, sizeof mglclient);
    HEV tick = 0, frame = 0;
    HMTX mutex = 0;
    DosCreateEventSem(nullptr, &tick, 0, FALSE);
    DosCreateEventSem(nullptr, &frame, 0, FALSE);
    DosCreateMutexSem(nullptr, &mutex, 0, FALSE);
    mglclient.tickSem = tick;
    mglclient.frameSem = frame;
    mglclient.timingMutex = mutex;
    kvcLogOpen();
    platform::timerProbeReset();

    KVC_setTimingMode(timer0 ? 1 : 0);
    KVC_setFrameRate(rate);
    // In Timer0 mode a frame may take in more than one tick (framesDue counts the extra ones);
    // each tick is recorded when the client sees it, so a client held up once is not counted
    // a period late for ever after. In DosSleep mode each frame is one period of the schedule.
    std::vector<int64_t> times, msDeadlines;
    while (times.size() < framesFor(rate)) {
        msDeadlines.push_back(
            static_cast<int64_t>(frameSchedule.periodStart + frameSchedule.periodMs));
        int32_t dueBefore = sharedLoad(mglclient.framesDue);
        KVC_blockUntilFrameReady();
        int64_t seen = nowNs();
        KVC_advanceFrame(0);
        int32_t ticks = timer0 ? sharedLoad(mglclient.framesDue) - dueBefore + 1 : 1;
        for (int32_t i = 0; i < ticks; ++i) times.push_back(seen);
    }

    std::vector<int64_t> deadlines;
    if (timer0) {
        // The device's first deadline starts the schedule; each tick k is due k periods later.
        auto waits = platform::timerProbeWaits();
        int64_t first = waits.empty() ? times.front() : static_cast<int64_t>(waits[0].deadlineNs);
        for (size_t k = 0; k < times.size(); ++k)
            deadlines.push_back(
                first +
                (scheduleMs(rate, static_cast<int64_t>(k) + 1) - scheduleMs(rate, 1)) * 1000000);
    } else {
        // The millisecond counter is CLOCK_MONOTONIC in whole ms, cut to 32 bits.
        int64_t nowMs = nowNs() / 1000000;
        int64_t high = nowMs & ~int64_t{0xFFFFFFFF};
        for (int64_t ms : msDeadlines) {
            int64_t full = high | ms;
            if (full > nowMs + 0x7FFFFFFF) full -= int64_t{1} << 32;
            deadlines.push_back(full * 1000000);
        }
    }

    sharedStore(mglclient.frameRate, -1);
    DosPostEventSem(mglclient.tickSem);
    TID tid = sharedLoad(mglclient.timerTid);
    if (tid) DosWaitThread(&tid, DCWW_WAIT);
    DosCloseEventSem(tick);
    DosCloseEventSem(frame);
    DosCloseMutexSem(mutex);
    kvcLogClose();
    return summarise(rate, times, deadlines);
}

void BM_Pacing(benchmark::State& state) {
    const auto loop = static_cast<Loop>(state.range(0));
    const int rate = static_cast<int>(state.range(1));
    Result r;
    for (auto _ : state) {
        switch (loop) {
            case kBare:
                r = runBare(rate);
                break;
            case kSdlDelay:
                r = runSdlDelay(rate);
                break;
            case kTimer0:
                r = runLibrary(rate, true);
                break;
            case kDosSleep:
                r = runLibrary(rate, false);
                break;
        }
    }
    results[{loop, rate}] = r;
    state.SetLabel(std::string(kLoopNames[loop]) + " at " + std::to_string(rate) + " fps");
    state.counters["rate_err_pct"] = r.rateErrorPct;
    state.counters["p50_late_us"] = r.p50Us;
    state.counters["p99_late_us"] = r.p99Us;
    auto bare = results.find({kBare, rate});
    if (loop != kBare && bare != results.end())
        state.counters["p99_minus_bare_us"] = r.p99Us - bare->second.p99Us;
}

void pacingArguments(benchmark::internal::Benchmark* b) {
    for (int rate : kRates)
        for (int loop : {kBare, kSdlDelay, kTimer0, kDosSleep}) b->Args({loop, rate});
}
BENCHMARK(BM_Pacing)->Apply(pacingArguments)->Iterations(1)->Unit(benchmark::kSecond);

// One DosSleep(1) step, as DosSleep mode waits in them, beside a relative 1 ms nanosleep.
struct StepResult {
    double p50Us = 0, p99Us = 0;
};
StepResult dosSleepStep, nanosleepStep;

void BM_OneMillisecondStep(benchmark::State& state) {
    const bool platformSleep = state.range(0) == 1;
    std::vector<double> us;
    for (auto _ : state) {
        int64_t before = nowNs();
        if (platformSleep) {
            DosSleep(1);
        } else {
            timespec ts{0, 1000000};
            clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
        }
        us.push_back(static_cast<double>(nowNs() - before) / 1000.0);
    }
    StepResult& out = platformSleep ? dosSleepStep : nanosleepStep;
    out.p50Us = percentile(us, 0.50);
    out.p99Us = percentile(us, 0.99);
    state.SetLabel(platformSleep ? "DosSleep(1)" : "clock_nanosleep 1 ms relative");
    state.counters["p50_us"] = out.p50Us;
    state.counters["p99_us"] = out.p99Us;
    if (platformSleep && nanosleepStep.p50Us > 0)
        state.counters["p50_ratio_to_nanosleep"] = out.p50Us / nanosleepStep.p50Us;
}
BENCHMARK(BM_OneMillisecondStep)->Arg(0)->Arg(1)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void printTable() {
    if (results.empty()) return;
    std::printf("\n%-22s %5s %8s %12s %12s %12s %14s\n", "loop", "fps", "frames", "rate err %",
                "p50 late us", "p99 late us", "p99 - bare us");
    for (int rate : kRates) {
        auto bare = results.find({kBare, rate});
        for (int loop : {kBare, kSdlDelay, kTimer0, kDosSleep}) {
            auto it = results.find({loop, rate});
            if (it == results.end()) continue;
            const Result& r = it->second;
            std::string delta = bare == results.end() || loop == kBare
                                    ? "-"
                                    : std::to_string(r.p99Us - bare->second.p99Us);
            std::printf("%-22s %5d %8zu %12.4f %12.1f %12.1f %14s\n", kLoopNames[loop], rate,
                        r.frames, r.rateErrorPct, r.p50Us, r.p99Us, delta.c_str());
        }
    }
    for (int rate : kRates) {
        auto timer0 = results.find({kTimer0, rate});
        auto bare = results.find({kBare, rate});
        if (timer0 == results.end()) continue;
        std::printf("Timer0 at %d fps: rate error %.4f %% (target 0.05 %%) %s", rate,
                    timer0->second.rateErrorPct,
                    timer0->second.rateErrorPct <= 0.05 ? "met" : "MISSED");
        if (bare != results.end()) {
            double over = (timer0->second.p99Us - bare->second.p99Us) / 1000.0;
            std::printf("; p99 over bare %.3f ms (target 0.2 ms) %s", over,
                        over <= 0.2 ? "met" : "MISSED");
        }
        std::printf("\n");
    }
    if (dosSleepStep.p50Us > 0)
        std::printf("DosSleep(1) step: p50 %.1f us, p99 %.1f us (nanosleep 1 ms: %.1f / %.1f)\n",
                    dosSleepStep.p50Us, dosSleepStep.p99Us, nanosleepStep.p50Us,
                    nanosleepStep.p99Us);
}

}  // namespace

int main(int argc, char** argv) {
    // The debug log goes to the current folder: one of our own.
    testing_support::useOwnMachine("bench-timing", testing_support::MachineOptions().ownFolder());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return 0;
}
