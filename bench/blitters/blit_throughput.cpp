// Throughput of the direct blitters for the format pairs a user meets most, at 1:1, 2:1
// enlargement and 1:2 reduction from a 640 x 480 frame: megapixels per second of the direct
// blit (with the widest row kernels the processor has, and with the per-pixel conversions
// only), of pixman converting and scaling (nearest) the same pixels with PIXMAN_OP_SRC, and of
// a memcpy of the destination bytes, then the ratios between them and the goals they meet.
// --blit_set=scalar|sse2|ssse3|avx2 narrows the direct column to one instruction set.
#include <benchmark/benchmark.h>
#include <kavrith/protocol.h>
#include <pixman.h>
#include <platform/dive.h>
#include <platform/dos.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "blitters/blitter_table.h"
#include "blitters/offset_maps.h"
#include "blitters/regions.h"
#include "blitters/row_kernels.h"
#include "session/client.h"

namespace {

struct Format {
    FOURCC fourcc;
    int bytes;
    pixman_format_code_t pixman;
};

const Format kRGB4{FOURCC_RGB4, 4, PIXMAN_x8b8g8r8};
const Format kBGR4{FOURCC_BGR4, 4, PIXMAN_x8r8g8b8};
const Format kR565{FOURCC_R565, 2, PIXMAN_r5g6b5};
const Format kLUT8{FOURCC_LUT8, 1, PIXMAN_c8};

struct Pair {
    Format from, to;
};
const Pair kPairs[] = {{kRGB4, kBGR4}, {kBGR4, kBGR4}, {kRGB4, kRGB4}, {kBGR4, kRGB4},
                       {kR565, kBGR4}, {kLUT8, kBGR4}, {kRGB4, kR565}};

struct Size {
    int width, height;
};
const Size kFrame{640, 480};
const Size kTargets[] = {{640, 480}, {1280, 960}, {320, 240}};

std::string name(FOURCC f) {
    return {static_cast<char>(f), static_cast<char>(f >> 8), static_cast<char>(f >> 16),
            static_cast<char>(f >> 24)};
}

std::string caseName(const Pair& p, const Size& s) {
    return name(p.from.fourcc) + "_to_" + name(p.to.fourcc) + "/640x480_to_" +
           std::to_string(s.width) + "x" + std::to_string(s.height);
}

void* arenaBlock(size_t bytes) {
    void* block = nullptr;
    if (DosAllocSharedMem(&block, nullptr, static_cast<ULONG>(bytes),
                          PAG_COMMIT | PAG_READ | PAG_WRITE))
        return nullptr;
    return block;
}

void fillRandom(uint8_t* p, size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(random());
}

// The frame, the screen and the palette in the arena, installed in the client record, and one
// region covering the whole screen.
struct DirectScene {
    uint8_t* frame = nullptr;
    uint8_t* screen = nullptr;
    Kavrith_packet* packet = nullptr;
    BlitRegion region{};
    BlitRoutine routine = nullptr;

    DirectScene(const Pair& p, const Size& target) {
        frame = static_cast<uint8_t*>(arenaBlock(size_t{640} * 480 * p.from.bytes));
        screen = static_cast<uint8_t*>(
            arenaBlock(static_cast<size_t>(target.width) * target.height * p.to.bytes));
        packet = static_cast<Kavrith_packet*>(arenaBlock(sizeof(Kavrith_packet)));
        if (!frame || !screen || !packet) return;
        fillRandom(frame, size_t{640} * 480 * p.from.bytes, 1);
        fillRandom(packet->state.palette, sizeof packet->state.palette, 2);
        mglclient = ClientState{};
        mglclient.frameBuffer = frame;
        mglclient.frameWidth = kFrame.width;
        mglclient.frameHeight = kFrame.height;
        mglclient.frameDepth = p.from.bytes * 8;
        mglclient.screenBuffer = screen;
        mglclient.screenPitch = static_cast<uint32_t>(target.width);
        mglclient.screenHeight = static_cast<uint32_t>(target.height);
        mglclient.screenBits = static_cast<uint32_t>(p.to.bytes * 8);
        mglclient.packet = packet;
        allocateLineBuffer(static_cast<uint32_t>(target.width * p.to.bytes));
        region.width = static_cast<uint16_t>(target.width);
        region.height = static_cast<uint16_t>(target.height);
        region.srcX2 = static_cast<uint16_t>(kFrame.width - 1);
        region.srcY2 = static_cast<uint16_t>(kFrame.height - 1);
        if (!allocateOffsetMaps(region)) return;
        regions = &region;
        numregions = validRegions = 1;
        RemapOffsets(0);
        if (const BlitterEntry* row = findBlitter(p.from.fourcc, p.to.fourcc))
            routine = row->routine;
    }
    ~DirectScene() {
        freeOffsetMaps(region);
        regions = nullptr;
        numregions = validRegions = 0;
        freeLineBuffer();
        mglclient = ClientState{};
        for (void* block :
             {static_cast<void*>(frame), static_cast<void*>(screen), static_cast<void*>(packet)})
            if (block) DosFreeMem(block);
    }
    bool ready() const { return routine && region.xOffsetMap; }
};

void setPixels(benchmark::State& state, const Size& target) {
    state.SetItemsProcessed(state.iterations() * target.width * target.height);
}

// The instruction sets of the direct column (the widest the processor has unless narrowed).
blit::InstructionSet directSet = blit::InstructionSet::Avx2;

void Blit(benchmark::State& state, Pair p, Size target, blit::InstructionSet set) {
    DirectScene scene(p, target);
    if (!scene.ready()) {
        state.SkipWithError("no scene");
        return;
    }
    blit::limitRowKernels(set);
    for (auto _ : state) {
        scene.routine(0);
        benchmark::ClobberMemory();
    }
    blit::limitRowKernels(blit::InstructionSet::Avx2);
    setPixels(state, target);
}

void Direct(benchmark::State& state, Pair p, Size target) {
    Blit(state, p, target, directSet);
}

// The same blit with the per-pixel conversions only: what the row kernels gain.
void Scalar(benchmark::State& state, Pair p, Size target) {
    Blit(state, p, target, blit::InstructionSet::Scalar);
}

// Memory of the same kind for every contender: blocks of the arena, like the screen surface.
struct ArenaBuffer {
    explicit ArenaBuffer(size_t bytes) : data(static_cast<uint8_t*>(arenaBlock(bytes))) {
        if (data) fillRandom(data, bytes, static_cast<uint32_t>(bytes));
    }
    ~ArenaBuffer() {
        if (data) DosFreeMem(data);
    }
    uint8_t* data;
};

void Pixman(benchmark::State& state, Pair p, Size target) {
    ArenaBuffer src(size_t{640} * 480 * p.from.bytes);
    ArenaBuffer dst(static_cast<size_t>(target.width) * target.height * p.to.bytes);
    if (!src.data || !dst.data) {
        state.SkipWithError("no arena memory");
        return;
    }
    pixman_image_t* from = pixman_image_create_bits(p.from.pixman, kFrame.width, kFrame.height,
                                                    reinterpret_cast<uint32_t*>(src.data),
                                                    kFrame.width * p.from.bytes);
    pixman_image_t* to =
        pixman_image_create_bits(p.to.pixman, target.width, target.height,
                                 reinterpret_cast<uint32_t*>(dst.data), target.width * p.to.bytes);
    static pixman_indexed_t palette;
    if (p.from.fourcc == FOURCC_LUT8) {
        std::mt19937 random(2);
        for (auto& entry : palette.rgba) entry = random() | 0xFF000000u;
        pixman_image_set_indexed(from, &palette);
    }
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_int_to_fixed(kFrame.width) / target.width,
                                pixman_int_to_fixed(kFrame.height) / target.height);
    pixman_image_set_transform(from, &scale);
    pixman_image_set_filter(from, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, target.width,
                                 target.height);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(from);
    pixman_image_unref(to);
    setPixels(state, target);
}

void Memcpy(benchmark::State& state, Pair p, Size target) {
    const size_t bytes = static_cast<size_t>(target.width) * target.height * p.to.bytes;
    ArenaBuffer src(bytes), dst(bytes);
    if (!src.data || !dst.data) {
        state.SkipWithError("no arena memory");
        return;
    }
    for (auto _ : state) {
        std::memcpy(dst.data, src.data, bytes);
        benchmark::ClobberMemory();
    }
    setPixels(state, target);
}

// Keeps each run's processor time per iteration (steadier than wall time on a busy machine),
// to print the ratios after the usual report.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // With repetitions, the median stands for the case.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            seconds[run.run_name.str()] =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

bool sameFormat(const Pair& p) {
    return p.from.fourcc == p.to.fourcc;
}

// The goals a case misses, or "ok": at 1:1 within 1.25x the memcpy time for a copy, 1.5x for a
// conversion to a 32-bit screen and 3x to a 16-bit one; a conversion at least twice as fast as
// pixman; a reduction at no less than half the destination pixels per second of its 1:1.
std::string goals(const Pair& p, const Size& s, double toMemcpy, double overPixman,
                  double reducedOverFull) {
    std::string missed;
    const bool full = s.width == kFrame.width;
    const double memcpyGoal = sameFormat(p) ? 1.25 : p.to.bytes == 4 ? 1.5 : 3.0;
    if (full && toMemcpy > memcpyGoal) missed += " memcpy";
    if (!sameFormat(p) && overPixman < 2) missed += " pixman";
    if (!sameFormat(p) && reducedOverFull > 0 && reducedOverFull < 0.5) missed += " 1:1";
    return missed.empty() ? "ok" : "MISS" + missed;
}

// Takes --blit_set=<set> out of the arguments; false for an unknown set.
bool takeSetArgument(int& argc, char** argv) {
    const std::string flag = "--blit_set=";
    const char* names[] = {"scalar", "sse2", "ssse3", "avx2"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) != 0) continue;
        bool known = false;
        for (int set = 0; set < 4; ++set)
            if (arg.substr(flag.size()) == names[set]) {
                directSet = static_cast<blit::InstructionSet>(set);
                known = true;
            }
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        return known;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    testing_support::useOwnMachine("bench-blitters");
    if (!takeSetArgument(argc, argv)) {
        std::fprintf(stderr, "--blit_set takes scalar, sse2, ssse3 or avx2\n");
        return 2;
    }
    for (const Pair& p : kPairs)
        for (const Size& s : kTargets) {
            const std::string c = caseName(p, s);
            benchmark::RegisterBenchmark(("direct/" + c).c_str(), Direct, p, s);
            benchmark::RegisterBenchmark(("scalar/" + c).c_str(), Scalar, p, s);
            benchmark::RegisterBenchmark(("pixman/" + c).c_str(), Pixman, p, s);
            benchmark::RegisterBenchmark(("memcpy/" + c).c_str(), Memcpy, p, s);
        }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const char* setNames[] = {"scalar", "SSE2", "SSSE3", "AVX2"};
    const auto used = std::min(directSet, blit::supportedRowKernels());
    std::printf("\ndirect: row kernels up to %s; scalar: per-pixel conversions only\n",
                setNames[static_cast<int>(used)]);
    std::printf("%-34s %7s %7s %7s %7s %8s %8s %8s %8s  %s\n", "case", "direct", "scalar", "pixman",
                "memcpy", "pixman/", "direct/", "scalar/", "1:2 vs", "goals");
    std::printf("%-34s %7s %7s %7s %7s %8s %8s %8s %8s\n", "", "Mpx/s", "Mpx/s", "Mpx/s", "Mpx/s",
                "direct", "memcpy", "direct", "1:1");
    std::printf("%-34s %7s %7s %7s %7s %8s %8s %8s %8s\n", "", "", "", "", "", "(time)", "(time)",
                "(time)", "(Mpx/s)");
    for (const Pair& p : kPairs)
        for (const Size& s : kTargets) {
            const std::string c = caseName(p, s);
            const double d = reporter.seconds["direct/" + c];
            const double x = reporter.seconds["pixman/" + c];
            const double m = reporter.seconds["memcpy/" + c];
            const double sc = reporter.seconds["scalar/" + c];
            if (d <= 0 || x <= 0 || m <= 0) continue;
            const double mpx = s.width * s.height / 1e6;
            // A reduction against the same pair's 1:1, in destination pixels per second.
            double reduced = 0;
            const double full = reporter.seconds["direct/" + caseName(p, kTargets[0])];
            if (s.width < kFrame.width && full > 0)
                reduced = (mpx / d) / (kFrame.width * kFrame.height / 1e6 / full);
            char reducedText[16] = "";
            if (reduced > 0) std::snprintf(reducedText, sizeof reducedText, "%.2f", reduced);
            char scalarText[16] = "", gainText[16] = "";
            if (sc > 0) {
                std::snprintf(scalarText, sizeof scalarText, "%.0f", mpx / sc);
                std::snprintf(gainText, sizeof gainText, "%.2f", sc / d);
            }
            std::printf("%-34s %7.0f %7s %7.0f %7.0f %8.2f %8.2f %8s %8s  %s\n", c.c_str(), mpx / d,
                        scalarText, mpx / x, mpx / m, x / d, d / m, gainText, reducedText,
                        goals(p, s, d / m, x / d, reduced).c_str());
        }
    benchmark::Shutdown();
    return 0;
}
