// Throughput of the direct blitters for the format pairs a user meets most, and every colour
// frame onto an 8-bit screen, at 1:1, 2:1 enlargement and 1:2 reduction from a 640 x 480
// frame: megapixels per second of the direct blit (with the widest row kernels the processor
// has, and with the per-pixel conversions only), of pixman converting and scaling (nearest)
// the same pixels with PIXMAN_OP_SRC (onto an 8-bit screen through the same nearest-entry
// table), and of a memcpy of the destination bytes, then the ratios between them and the goals
// they meet.
// --blit_set=scalar|sse2|ssse3|avx2|avx512vbmi narrows the direct column to one instruction set.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <platform/dive.h>
#include <platform/nearest_colour.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "blitters/blit_context.h"
#include "blitters/blitter_table.h"
#include "blitters/offset_maps.h"
#include "blitters/row_kernels.h"

using namespace zentravo;

namespace {

struct Format {
    FOURCC fourcc;
    int bytes;
    pixman_format_code_t pixman;
};

const Format kRGB4{FOURCC_RGB4, 4, PIXMAN_x8b8g8r8};
const Format kBGR4{FOURCC_BGR4, 4, PIXMAN_x8r8g8b8};
const Format kR565{FOURCC_R565, 2, PIXMAN_r5g6b5};
const Format kRGB3{FOURCC_RGB3, 3, PIXMAN_b8g8r8};
const Format kBGR3{FOURCC_BGR3, 3, PIXMAN_r8g8b8};
const Format kLUT8{FOURCC_LUT8, 1, PIXMAN_c8};

struct Pair {
    Format from, to;
};
const Pair kPairs[] = {{kRGB4, kBGR4}, {kBGR4, kBGR4}, {kRGB4, kRGB4}, {kBGR4, kRGB4},
                       {kR565, kBGR4}, {kLUT8, kBGR4}, {kRGB4, kR565}, {kRGB4, kLUT8},
                       {kBGR4, kLUT8}, {kRGB3, kLUT8}, {kBGR3, kLUT8}, {kR565, kLUT8}};

// The colours of an 8-bit screen: a random palette, as pixman reads it and with the
// nearest-entry table that both pixman and the direct blits write through.
const pixman_indexed_t& screenColours() {
    static const pixman_indexed_t* colours = [] {
        auto* c = new pixman_indexed_t{};
        uint32_t palette[256];
        std::mt19937 random(4);
        for (uint32_t& colour : palette) colour = random() & 0xFFFFFF;
        c->color = 1;
        for (int i = 0; i < 256; ++i) c->rgba[i] = 0xFF000000u | palette[i];
        platform::fillNearestTable(palette, c->ent);
        return c;
    }();
    return *colours;
}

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

// Page-aligned memory of its own, as a screen surface is: the same kind for every contender.
void* pageBlock(size_t bytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

// Owns a block of pageBlock memory, filled with random bytes.
struct PageBuffer {
    PageBuffer(size_t bytes, uint32_t seed);
    ~PageBuffer() {
        if (data) munmap(data, bytes);
    }
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    size_t bytes;
    uint8_t* data;
};

void fillRandom(uint8_t* p, size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(random());
}

PageBuffer::PageBuffer(size_t bytes, uint32_t seed)
    : bytes(bytes), data(static_cast<uint8_t*>(pageBlock(bytes))) {
    if (data) fillRandom(data, bytes, seed);
}

// The frame, the screen, the palette and the line buffer of a blit of one region covering the
// whole screen, handed to the row's blit as its context.
struct DirectScene {
    PageBuffer frame;
    PageBuffer screen;
    PageBuffer palette;
    std::vector<uint8_t> line;
    std::vector<int32_t> xMap, yMap;
    BlitContext context;
    DirectBlitFn blit = nullptr;

    DirectScene(const Pair& p, const Size& target)
        : frame(size_t{640} * 480 * p.from.bytes, 1),
          screen(static_cast<size_t>(target.width) * target.height * p.to.bytes, 3),
          palette(256 * 4, 2),
          line(static_cast<size_t>(target.width) * p.to.bytes),
          xMap(target.width * 2 + 2),
          yMap(target.height + 1) {
        if (!frame.data || !screen.data || !palette.data) return;
        context.screen = BlitScreen{screen.data, target.width, target.height,
                                    static_cast<uint32_t>(p.to.bytes * 8),
                                    p.to.fourcc == FOURCC_LUT8 ? screenColours().ent : nullptr};
        context.frame = BlitFrame{frame.data, kFrame.width, kFrame.height,
                                  static_cast<uint32_t>(p.from.bytes * 8), palette.data};
        context.lineBuffer = line.data();
        context.lineBufferBytes = static_cast<uint32_t>(line.size());
        BlitRegion& region = context.region;
        region.width = static_cast<uint16_t>(target.width);
        region.height = static_cast<uint16_t>(target.height);
        region.srcX2 = static_cast<uint16_t>(kFrame.width - 1);
        region.srcY2 = static_cast<uint16_t>(kFrame.height - 1);
        buildOffsetMaps(region, xMap.data(), yMap.data(), context.screen, context.frame);
        context.xMap = xMap.data();
        context.yMap = yMap.data();
        if (const BlitterEntry* row = findBlitter(p.from.fourcc, p.to.fourcc)) blit = row->blit;
    }
    bool ready() const { return blit && frame.data && screen.data && palette.data; }
};

void setPixels(benchmark::State& state, const Size& target) {
    state.SetItemsProcessed(state.iterations() * target.width * target.height);
}

// The instruction sets of the direct column (the widest the processor has unless narrowed).
blit::InstructionSet directSet = blit::kWidestSet;

void Blit(benchmark::State& state, Pair p, Size target, blit::InstructionSet set) {
    DirectScene scene(p, target);
    if (!scene.ready()) {
        state.SkipWithError("no scene");
        return;
    }
    blit::limitRowKernels(set);
    for (auto _ : state) {
        scene.blit(scene.context);
        benchmark::ClobberMemory();
    }
    blit::limitRowKernels(blit::kWidestSet);
    setPixels(state, target);
}

void Direct(benchmark::State& state, Pair p, Size target) {
    Blit(state, p, target, directSet);
}

// The same blit with the per-pixel conversions only: what the row kernels gain.
void Scalar(benchmark::State& state, Pair p, Size target) {
    Blit(state, p, target, blit::InstructionSet::Scalar);
}

void Pixman(benchmark::State& state, Pair p, Size target) {
    PageBuffer src(size_t{640} * 480 * p.from.bytes, 1);
    PageBuffer dst(static_cast<size_t>(target.width) * target.height * p.to.bytes, 3);
    if (!src.data || !dst.data) {
        state.SkipWithError("no memory");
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
    if (p.to.fourcc == FOURCC_LUT8) pixman_image_set_indexed(to, &screenColours());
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
    PageBuffer src(bytes, 1), dst(bytes, 3);
    if (!src.data || !dst.data) {
        state.SkipWithError("no memory");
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
// conversion to a 32-bit screen and 3x to a 16-bit one (none onto an 8-bit screen, whose
// every pixel is a look-up in the screen's table rather than a copy of bytes); a conversion at
// least twice as fast as pixman; a reduction at no less than half the destination pixels per
// second of its 1:1.
std::string goals(const Pair& p, const Size& s, double toMemcpy, double overPixman,
                  double reducedOverFull) {
    std::string missed;
    const bool full = s.width == kFrame.width;
    const double memcpyGoal = sameFormat(p) ? 1.25 : p.to.bytes == 4 ? 1.5 : 3.0;
    if (full && p.to.bytes > 1 && toMemcpy > memcpyGoal) missed += " memcpy";
    if (!sameFormat(p) && overPixman < 2) missed += " pixman";
    if (!sameFormat(p) && reducedOverFull > 0 && reducedOverFull < 0.5) missed += " 1:1";
    return missed.empty() ? "ok" : "MISS" + missed;
}

// Takes --blit_set=<set> out of the arguments; false for an unknown set.
bool takeSetArgument(int& argc, char** argv) {
    const std::string flag = "--blit_set=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) != 0) continue;
        bool known = false;
        for (int set = 0; set < blit::kInstructionSets; ++set)
            if (arg.substr(flag.size()) == blit::kInstructionSetNames[set]) {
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
    if (!takeSetArgument(argc, argv)) {
        std::fprintf(stderr, "--blit_set takes scalar, sse2, ssse3, avx2 or avx512vbmi\n");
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

    const auto used = std::min(directSet, blit::supportedRowKernels());
    std::printf("\ndirect: row kernels up to %s; scalar: per-pixel conversions only\n",
                blit::kInstructionSetNames[static_cast<int>(used)]);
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
