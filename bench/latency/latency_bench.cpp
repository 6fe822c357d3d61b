// Input to picture: the time from a key pressed on the X server (XTest) to the game's answer in
// the host window (XDamage, then the pixel), for the Zentravo client (bench_latency_client, shown
// by the presenter) beside a bare SDL2 program doing the same (bench_latency_bare), measured in
// the same run, alternating in rounds so that both meet the same load:
//   - the pipeline alone (the answer drawn and presented from the input callback), in the
//     window and in full screen;
//   - a game paced at 60 frames a second, drawing the answer in its next frame;
// and the rhythm of the paced frames as the host window receives them. With the client's marks
// (PLATFORM_LATENCY_TRACE) it also tells where the time of each press went.
// Usage: bench_latency [--presses N] [--rounds R] [--rhythm-seconds S] [--only window|fullscreen]
//                      BIN_FOLDER
// Needs DISPLAY (bench/latency/latency.sh starts a private Xvfb and runs it with the renderer
// SDL picks and with the software renderer).
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host_probe.h"
#include "latency_protocol.h"
#include "latency_stats.h"
#include "program_runner.h"

namespace latency {
namespace {

constexpr double kPeriodMs = 1000.0 / kPacedRate;
constexpr int kStartMs = 30000;  // a program's window, and full screen, coming up
constexpr int kAnswerMs = 2000;  // one answer; a press without one counts as missed
// After its first picture a program is still starting (the presenter's first frames, PM's
// painting, the server's start): the presses begin once that has passed, for both programs.
constexpr double kSettleMs = 1000;
constexpr double kPipelineP50Ratio = 1.25;
constexpr double kPipelineP99SlackMs = 2.0;
constexpr double kRhythmDeviationMs = 1.0;

struct Options {
    int presses = 300;
    int rounds = 3;
    int rhythmSeconds = 10;
    std::string only;
    std::string bin;
};

struct Bench {
    Options options;
    std::unique_ptr<HostProbe> probe;
    std::string work;  // the programs' folder (their logs), and the trace files
    std::mt19937 random{std::random_device{}()};
    std::string renderer = "?";
    int runs = 0;
};

// One measured program: the client or the bare one, with its mode and kind.
struct Subject {
    bool zentravo = false;
    bool fullScreen = false;
    bool paced = false;
};

struct Outcome {
    std::vector<uint64_t> latencies;
    std::vector<Press> presses;
    int missed = 0;
};

// The marks of the client's current run.
std::string traceFile(const Bench& b) {
    return b.work + "/trace-" + std::to_string(b.runs) + ".txt";
}

// Starts the subject and waits until its first picture is in its window; null on failure (told
// on stderr).
std::unique_ptr<Program> start(Bench& b, const Subject& s) {
    const char* mode = s.fullScreen ? "fullscreen" : "window";
    const char* kind = s.paced ? "paced" : "pipeline";
    ++b.runs;
    std::vector<std::string> argv;
    if (s.zentravo)
        argv = {b.options.bin + "/bench_latency_client", mode, kind, traceFile(b)};
    else
        argv = {b.options.bin + "/bench_latency_bare", mode, kind};
    const std::string machine =
        "bench-latency-" + std::to_string(getpid()) + "-" + std::to_string(b.runs);
    auto program = std::make_unique<Program>(
        argv,
        std::vector<std::pair<std::string, std::string>>{{"PLATFORM_MACHINE", machine},
                                                         {"PLATFORM_DISPLAY", "sdl"},
                                                         {"PLATFORM_LATENCY_TRACE", "1"},
                                                         {"PLATFORM_FS_WINDOWED", ""}},
        b.work);
    std::string line;
    int x = 0, y = 0, w = 0, h = 0;
    bool ready = false;
    while (!ready && program->readLine(&line, kStartMs)) {
        if (line.rfind("renderer ", 0) == 0) b.renderer = line.substr(9);
        ready = std::sscanf(line.c_str(), "ready %d %d %d %d", &x, &y, &w, &h) == 4;
    }
    const std::string who = argv[0] + " " + mode + " " + kind;
    if (!ready) {
        std::fprintf(stderr, "%s did not come up (logs in %s)\n", who.c_str(), b.work.c_str());
        return nullptr;
    }
    if (!b.probe->follow(program->pid(), x, y, w, h, kStartMs) ||
        !b.probe->waitFor([](uint32_t rgb) { return showsAnswer(rgb, 0); }, kStartMs)) {
        std::fprintf(stderr, "%s: its first picture never showed in its window\n", who.c_str());
        return nullptr;
    }
    return program;
}

void nap(double ms) {
    timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(std::fmod(ms, 1000.0) * 1e6)};
    nanosleep(&t, nullptr);
}

// Presses the key `count` times at random phases and times each answer.
bool measure(Bench& b, const Subject& s, int count, Outcome* out) {
    std::unique_ptr<Program> program = start(b, s);
    if (!program) return false;
    std::uniform_real_distribution<double> phase(5.0, 5.0 + 2 * kPeriodMs);
    uint32_t shown = 0;
    nap(kSettleMs);
    for (int i = 0; i < count; ++i) {
        nap(phase(b.random));
        const uint32_t want = (shown + 1) & 0xFF;
        const uint64_t sent = nowNs();
        b.probe->key(true);
        const std::optional<uint64_t> seen =
            b.probe->waitFor([&](uint32_t rgb) { return showsAnswer(rgb, want); }, kAnswerMs);
        b.probe->key(false);
        if (seen) {
            out->latencies.push_back(*seen - sent);
            out->presses.push_back({sent, *seen});
            shown = want;
        } else {
            ++out->missed;
            if (const std::optional<uint32_t> rgb = b.probe->pixel()) shown = answerOf(*rgb);
        }
    }
    program->stop(10000);
    return true;
}

Rhythm rhythm(Bench& b, const Subject& s) {
    std::unique_ptr<Program> program = start(b, s);
    if (!program) return {};
    RhythmMeter meter;
    nap(500);  // past the start
    b.probe->watch(b.options.rhythmSeconds * 1000,
                   [&](uint64_t ns, uint32_t rgb) { meter.seen(ns, greenOf(rgb)); });
    program->stop(10000);
    return meter.result(kPeriodMs);
}

const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

void printSpread(const char* who, const Spread& s, int missed) {
    std::printf("    %-10s %8.3f %8.3f %8.3f %8.3f   %zu", who, s.p50, s.p95, s.p99, s.worst,
                s.count);
    if (missed) std::printf(" (%d without an answer in %d ms)", missed, kAnswerMs);
    std::printf("\n");
}

// One scenario: rounds of the client and the bare program in turn, then the figures.
bool scenario(Bench& b, bool fullScreen, bool paced) {
    const Options& o = b.options;
    Outcome zentravo, bare;
    HopBreakdown hops;
    const int perRound = (o.presses + o.rounds - 1) / o.rounds;
    for (int r = 0; r < o.rounds; ++r) {
        if (!measure(b, {true, fullScreen, paced}, perRound, &zentravo)) return false;
        hops.add(zentravo.presses, readTrace(traceFile(b)));
        zentravo.presses.clear();
        if (!measure(b, {false, fullScreen, paced}, perRound, &bare)) return false;
    }
    const Spread z = spreadOf(zentravo.latencies), a = spreadOf(bare.latencies);
    std::printf("\n%s, %s: key to answer in ms         p50      p95      p99    worst   presses\n",
                fullScreen ? "full screen" : "window",
                paced ? "paced at 60 fps (answer in the next frame)" : "pipeline");
    printSpread("zentravo", z, zentravo.missed);
    printSpread("bare SDL2", a, bare.missed);
    if (paced) {
        const bool met = z.p99 <= a.p99 + kPeriodMs;
        std::printf(
            "    p99 %+.3f ms beside the bare program's (target: at most +%.1f ms, one "
            "frame): %s\n",
            z.p99 - a.p99, kPeriodMs, verdict(met));
    } else {
        const double ratio = a.p50 > 0 ? z.p50 / a.p50 : 0;
        const bool met = ratio <= kPipelineP50Ratio && z.p99 <= a.p99 + kPipelineP99SlackMs;
        std::printf(
            "    p50 %.2fx the bare program's (target: at most %.2fx), p99 %+.3f ms "
            "(target: at most +%.1f ms): %s\n",
            ratio, kPipelineP50Ratio, z.p99 - a.p99, kPipelineP99SlackMs, verdict(met));
    }
    if (hops.presses() > 0) {
        std::printf(
            "    where the client's time went (%zu presses)      median      p95      "
            "p99\n%s",
            hops.presses(), hops.report().c_str());
    }
    std::fflush(stdout);
    return true;
}

bool rhythms(Bench& b, bool fullScreen) {
    const Rhythm z = rhythm(b, {true, fullScreen, true});
    const Rhythm a = rhythm(b, {false, fullScreen, true});
    if (z.pictures == 0 || a.pictures == 0) return false;
    std::printf("\n%s, frame rhythm over %d s at 60 fps (period %.3f ms)\n",
                fullScreen ? "full screen" : "window", b.options.rhythmSeconds, kPeriodMs);
    std::printf("    %-10s %8s %12s %12s %8s %8s\n", "", "mean ms", "p99 |dev| ms", "worst ms",
                "lost", "pictures");
    for (const auto& [who, r] : {std::pair{"zentravo", z}, std::pair{"bare SDL2", a}})
        std::printf("    %-10s %8.3f %12.3f %12.3f %8u %8zu\n", who, r.meanMs, r.p99DeviationMs,
                    r.worstDeviationMs, r.lost, r.pictures);
    const bool met = z.p99DeviationMs <= kRhythmDeviationMs && z.lost == 0;
    std::printf("    zentravo: p99 deviation at most %.1f ms and no frame lost: %s\n",
                kRhythmDeviationMs, verdict(met));
    std::fflush(stdout);
    return true;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

bool parse(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--presses" && hasValue)
            o->presses = std::atoi(argv[++i]);
        else if (a == "--rounds" && hasValue)
            o->rounds = std::atoi(argv[++i]);
        else if (a == "--rhythm-seconds" && hasValue)
            o->rhythmSeconds = std::atoi(argv[++i]);
        else if (a == "--only" && hasValue)
            o->only = argv[++i];
        else if (!a.empty() && a[0] != '-' && o->bin.empty())
            o->bin = a;
        else
            return false;
    }
    return !o->bin.empty() && o->presses > 0 && o->rounds > 0 && o->rhythmSeconds >= 0 &&
           (o->only.empty() || o->only == "window" || o->only == "fullscreen");
}

int run(int argc, char** argv) {
    Bench b;
    if (!parse(argc, argv, &b.options)) {
        std::fprintf(stderr,
                     "usage: bench_latency [--presses N] [--rounds R] [--rhythm-seconds S] "
                     "[--only window|fullscreen] BIN_FOLDER\n");
        return 2;
    }
    std::string error;
    b.probe = HostProbe::open(&error);
    if (!b.probe) {
        std::fprintf(stderr, "bench_latency: %s\n", error.c_str());
        return 1;
    }
    char folder[] = "/tmp/bench-latency-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    b.work = folder;
    const char* driver = std::getenv("SDL_RENDER_DRIVER");
    std::printf(
        "Input to picture: %d presses per case at random phases, in %d rounds, the client "
        "beside a bare SDL2 program\nrenderer: %s; load average at the start: %s\n",
        b.options.presses, b.options.rounds, driver && *driver ? driver : "the one SDL picks",
        loadAverage().c_str());
    std::fflush(stdout);
    bool ok = true;
    for (const bool fullScreen : {false, true}) {
        if (!b.options.only.empty() && (b.options.only == "fullscreen") != fullScreen) continue;
        ok = scenario(b, fullScreen, false) && ok;
        ok = scenario(b, fullScreen, true) && ok;
        if (b.options.rhythmSeconds > 0) ok = rhythms(b, fullScreen) && ok;
    }
    std::printf("\nrenderer SDL chose: %s; load average at the end: %s\n", b.renderer.c_str(),
                loadAverage().c_str());
    std::printf("programs' logs: %s\n", b.work.c_str());
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace latency

int main(int argc, char** argv) {
    return latency::run(argc, argv);
}
