// DIVE's blitter onto the desktop screen, beside a plain pixman composite of the same
// rectangle with the same formats and scaling: the ratio shows what DIVE's own work (set-up,
// visible-region clip, bookkeeping) adds to the pixel work.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <platform/dive.h>
#include <platform/dos.h>
#include <testing/own_machine.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "internal/desktop_screen.h"

namespace {

// One source picture and the size it is blitted to, handed to both contenders so that they do the
// same pixel work. format and pixmanFormat must describe the same memory layout, and bytesPerPixel
// must fit both, because the buffer size and the line pitch are computed from it: 640 pixels of 3
// bytes give 1920 bytes a line. That pitch has to be a multiple of 4, which pixman requires.
struct Case {
    const char* name;
    FOURCC format;
    pixman_format_code_t pixmanFormat;
    uint32_t bytesPerPixel;
    ULONG srcWidth, srcHeight, dstWidth, dstHeight;
};

// The names are the keys of both time maps, so each must be unique. Every case fills 640 x 480
// destination pixels, which keeps the times of different formats and scalings comparable.
const Case kCases[] = {
    {"BGR4 640x480 unscaled", FOURCC_BGR4, PIXMAN_x8r8g8b8, 4, 640, 480, 640, 480},
    {"BGR4 320x240 doubled", FOURCC_BGR4, PIXMAN_x8r8g8b8, 4, 320, 240, 640, 480},
    {"BGR4 800x600 reduced", FOURCC_BGR4, PIXMAN_x8r8g8b8, 4, 800, 600, 640, 480},
    {"R565 640x480 unscaled", FOURCC_R565, PIXMAN_r5g6b5, 2, 640, 480, 640, 480},
    {"BGR3 640x480 unscaled", FOURCC_BGR3, PIXMAN_r8g8b8, 3, 640, 480, 640, 480},
    {"LUT8 640x480 unscaled", FOURCC_LUT8, PIXMAN_c8, 1, 640, 480, 640, 480},
};

// Nanoseconds per blit, by case and by side.
std::map<std::string, double> diveTimes, pixmanTimes;

// The lower left corner of the destination, counted from the bottom of the screen. On a 1024x768
// screen the rectangle ends at 740 across and 560 up, so the screen edge clips nothing.
constexpr LONG kWindowX = 100, kWindowY = 80;

// CPU time of the calling thread: on a busy machine it leaves out the time other programs
// had the processor, which would otherwise swamp the difference being measured.
double threadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Call this only after the loop has ended: the count of iterations is complete then, and before
// the loop it would be a division by zero.
double perIteration(benchmark::State& state, double start) {
    return (threadNanoseconds() - start) / static_cast<double>(state.iterations());
}

// Opening, allocation and set-up all happen before the clock is read, so only DiveBlitImage is
// timed. A failure returns before diveTimes is written.
void DiveBlit(benchmark::State& state, const Case& c) {
    HDIVE dive = 0;
    if (DiveOpen(&dive, FALSE, nullptr)) {
        state.SkipWithError("DiveOpen failed");
        return;
    }
    // Filling the buffer here also touches its pages, so the timed loop does not pay for their
    // first use.
    std::vector<uint8_t> image(c.srcWidth * c.srcHeight * c.bytesPerPixel, 0x5C);
    ULONG number = 0;
    DiveAllocImageBuffer(dive, &number, c.format, c.srcWidth, c.srcHeight,
                         c.srcWidth * c.bytesPerPixel, image.data());
    PVOID rects = nullptr;
    DosAllocSharedMem(&rects, nullptr, 4096, PAG_READ | PAG_WRITE | PAG_COMMIT);
    *static_cast<RECTL*>(rects) = {0, 0, static_cast<LONG>(c.dstWidth),
                                   static_cast<LONG>(c.dstHeight)};
    // Zeroed first, so every field not assigned below, such as the source position, is 0.
    SETUP_BLITTER s{};
    s.ulStructLen = sizeof s;
    s.fccSrcColorFormat = c.format;
    s.ulSrcWidth = c.srcWidth;
    s.ulSrcHeight = c.srcHeight;
    s.ulDstWidth = c.dstWidth;
    s.ulDstHeight = c.dstHeight;
    s.lScreenPosX = kWindowX;
    s.lScreenPosY = kWindowY;
    // A single rectangle covering the whole destination stands for a window that nothing overlaps.
    s.ulNumDstRects = 1;
    // The structure carries the address as a ULONG rather than a pointer, so the rectangles must
    // lie where a ULONG can reach them.
    s.pVisDstRects = static_cast<ULONG>(reinterpret_cast<uintptr_t>(rects));
    if (DiveSetupBlitter(dive, &s)) {
        state.SkipWithError("DiveSetupBlitter failed");
        return;
    }
    const double start = threadNanoseconds();
    for (auto _ : state) DiveBlitImage(dive, number, DIVE_BUFFER_SCREEN);
    // The library may call this function several times while it looks for a suitable iteration
    // count; each call overwrites the entry, so the last run counts.
    diveTimes[c.name] = perIteration(state, start);
    // The buffer belongs to the DIVE instance, so it is freed while the handle is still open.
    DiveFreeImageBuffer(dive, number);
    DiveClose(dive);
    DosFreeMem(rects);
}

// Composites straight into the desktop screen's own pixels, so both sides write to the same
// destination.
void PixmanComposite(benchmark::State& state, const Case& c) {
    const platform::ScreenSurface* screen = platform::desktopScreen();
    if (!screen) {
        state.SkipWithError("no desktop screen");
        return;
    }
    std::vector<uint8_t> image(c.srcWidth * c.srcHeight * c.bytesPerPixel, 0x5C);
    pixman_image_t* src = pixman_image_create_bits(
        c.pixmanFormat, static_cast<int>(c.srcWidth), static_cast<int>(c.srcHeight),
        reinterpret_cast<uint32_t*>(image.data()), static_cast<int>(c.srcWidth * c.bytesPerPixel));
    // The image spans the whole screen with the screen's pitch, and the composite call picks the
    // rectangle. The format is fixed, so the comparison holds only on a BGR4 screen.
    pixman_image_t* dst = pixman_image_create_bits(
        PIXMAN_x8r8g8b8, static_cast<int>(screen->width), static_cast<int>(screen->height),
        reinterpret_cast<uint32_t*>(screen->pixels), static_cast<int>(screen->pitchBytes));
    // pixman keeps the pointer, so the palette must outlive src. Its entries are all zero, but
    // each pixel still goes through the look-up.
    pixman_indexed_t palette{};
    if (c.format == FOURCC_LUT8) pixman_image_set_indexed(src, &palette);
    if (c.srcWidth != c.dstWidth || c.srcHeight != c.dstHeight) {
        pixman_transform_t t;
        // The transform maps destination to source, so doubling from 320 to 640 is a factor of 0.5
        // and reducing from 800 to 640 is 1.25.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(double(c.srcWidth) / c.dstWidth),
                                    pixman_double_to_fixed(double(c.srcHeight) / c.dstHeight));
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    // DIVE counts the position from the bottom and pixman from the top: on a screen 768 high, 768
    // - 80 - 480 puts the first line at 208.
    const int top = static_cast<int>(screen->height) - kWindowY - static_cast<int>(c.dstHeight);
    const double start = threadNanoseconds();
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, kWindowX, top,
                                 static_cast<int>(c.dstWidth), static_cast<int>(c.dstHeight));
    pixmanTimes[c.name] = perIteration(state, start);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// The one thing a blit does besides the pixel work that costs a system call: telling whoever
// shows the screen that it changed.
double wakeTime = 0;
void MarkScreenChanged(benchmark::State& state) {
    const double start = threadNanoseconds();
    for (auto _ : state) platform::markScreenChanged();
    wakeTime = perIteration(state, start);
}

}  // namespace

int main(int argc, char** argv) {
    // The default 1024x768 "BGR4" screen.
    testing_support::useOwnMachine("bench-dive", testing_support::MachineOptions()
                                                     .set("PLATFORM_SCREEN", nullptr)
                                                     .set("PLATFORM_DIVE_INPUTS", nullptr));
    // The lambdas hold references to the cases, which stay valid because kCases has static
    // storage.
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark((std::string("DiveBlitImage/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { DiveBlit(s, c); });
        benchmark::RegisterBenchmark((std::string("PixmanComposite/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { PixmanComposite(s, c); });
    }
    benchmark::RegisterBenchmark("MarkScreenChanged", MarkScreenChanged);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "\nDiveBlitImage / plain pixman composite of the same rectangle, thread CPU time "
        "(target: <= 1.10)\n");
    for (const Case& c : kCases) {
        auto d = diveTimes.find(c.name), p = pixmanTimes.find(c.name);
        // A case that was filtered out on the command line or failed on either side has no entry
        // and gets no line.
        if (d == diveTimes.end() || p == pixmanTimes.end() || p->second <= 0) continue;
        // The maps hold nanoseconds: 330000 against 300000 prints as 330.0 us / 300.0 us = 1.100.
        std::printf("  %-24s %8.1f us / %8.1f us = %.3f\n", c.name, d->second / 1000,
                    p->second / 1000, d->second / p->second);
    }
    std::printf("  (the change signal, markScreenChanged, costs %.2f us per blit)\n",
                wakeTime / 1000);
    return 0;
}
