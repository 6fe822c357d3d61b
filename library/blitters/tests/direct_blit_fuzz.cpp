// Fuzz target for the direct path: an arbitrary viewport, frame and screen size, window position
// and visible rectangles go through the region set-up (the viewport's clamping, remapOffsets)
// and one present with a blitter of the table. The frame and the screen lie between
// inaccessible pages, so a read or write past either faults, and no screen pixel outside the
// clipped regions may change. The machine's desktop is an 8-bit one, so the blits of colour
// frames onto 8-bit screens find the palette it shows through DIVE.
#include <kavrith/protocol.h>
#include <platform/dive.h>
#include <platform/dos.h>
#include <testing/arena_pages.h>
#include <testing/own_machine.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blitters/blitter_table.h"
#include "blitters/offset_maps.h"
#include "blitters/region_clip.h"
#include "blitters/regions.h"
#include "state/client.h"
#include "state/frame_format.h"
#include "window/blitter_choice.h"
#include "window/window.h"
#include "window/window_paths.h"

using namespace zentravo;

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Reads the input front to back; past its end every read gives 0.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; i += 8) value |= static_cast<uint32_t>(byte()) << i;
        return count < 32 ? value & ((1u << count) - 1) : value;
    }
    // A number of first..last.
    int32_t range(int32_t first, int32_t last) {
        const uint32_t span = static_cast<uint32_t>(last - first) + 1;
        return first + static_cast<int32_t>(bits(16) % span);
    }
    int32_t any() { return static_cast<int32_t>(bits(32)); }

  private:
    uint8_t byte() { return used_ < size_ ? data_[used_++] : 0; }
    const uint8_t* data_;
    size_t size_;
    size_t used_ = 0;
};

int bytesOf(ULONG bits) {
    return static_cast<int>((bits + 7) / 8);
}

// Every screen pixel a region may write: its clipped rectangle (on 16-bit screens the one it
// had before remapOffsets aligned it to pixel pairs, widened to whole pairs).
std::vector<uint8_t> writablePixels(int32_t pitch, int32_t height, int32_t frameWidth,
                                    int32_t frameHeight, bool pairs) {
    std::vector<uint8_t> mask(static_cast<size_t>(pitch) * height, 0);
    for (int32_t i = 0; i < blitRegions.valid; ++i) {
        BlitRegion region = blitRegions.entries[i];
        if (pairs && region.width && !pairMapGeometry(blitRegions.entries[i], &region)) continue;
        const RegionClip clip = clipRegion(region, pitch, height, frameWidth, frameHeight);
        if (clip.empty()) continue;
        int32_t x0 = clip.x.dst0, x1 = clip.x.dst1;
        if (pairs) {
            x0 &= ~1;
            x1 = std::min(pitch, (x1 + 1) & ~1);
        }
        for (int32_t y = clip.y.dst0; y < clip.y.dst1; ++y)
            std::memset(&mask[static_cast<size_t>(y) * pitch + x0], 1, x1 - x0);
    }
    return mask;
}

HDIVE dive = 0;  // for the screen's palette and the acquire bracket, open all run long

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    testing_support::useOwnMachine("direct-blit-fuzz", testing_support::MachineOptions().set(
                                                           "PLATFORM_SCREEN", "160x120:LUT8"));
    check(DiveOpen(&dive, FALSE, nullptr) == NO_ERROR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const BlitterEntry& row = blitters[in.range(0, kBlitterRows - 1)];
    if (!row.blit) return 0;
    const int32_t pitch = in.range(1, 160), height = in.range(1, 120);
    const int32_t frameWidth = in.range(1, 200), frameHeight = in.range(1, 150);
    const bool lineBuffer = in.bits(1);
    Viewport viewport{in.any(), in.any(), in.any(), in.any()};
    SWP pos{};
    pos.cx = in.range(1, 400);
    pos.cy = in.range(1, 300);
    const POINTL at{in.range(-500, 500), in.range(-400, 400)};
    const LONG count = in.range(1, 4);
    RECTL rects[4];
    for (LONG i = 0; i < count; ++i) {
        // Visible rectangles lie inside the window, in window coordinates (y up).
        rects[i].xLeft = in.range(0, pos.cx - 1);
        rects[i].xRight = in.range(rects[i].xLeft + 1, pos.cx);
        rects[i].yBottom = in.range(0, pos.cy - 1);
        rects[i].yTop = in.range(rects[i].yBottom + 1, pos.cy);
    }

    const int srcBytes = bytesOf(row.srcBits), dstBytes = bytesOf(row.dstBits);
    const size_t frameBytes = static_cast<size_t>(frameWidth) * frameHeight * srcBytes;
    const size_t screenBytes = static_cast<size_t>(pitch) * height * dstBytes;
    // Arena memory (the blitters take 32-bit addresses) that ends right at an inaccessible page.
    const auto arena =
        testing_support::GuardLayout().from(testing_support::kArenaPages).endAtGuard();
    testing_support::GuardedMemory frame(frameBytes, arena), screen(screenBytes, arena),
        packet(sizeof(Kavrith_packet), arena);
    for (size_t i = 0; i < frameBytes; ++i) frame.data()[i] = static_cast<uint8_t>(i * 7 + 3);
    for (size_t i = 0; i < screenBytes; ++i) screen.data()[i] = static_cast<uint8_t>(i * 13 + 5);
    const std::vector<uint8_t> before(screen.data(), screen.data() + screenBytes);

    mglclient = ClientState{};
    mglclient.hDive = dive;
    mglclient.frameBuffer = frame.data();
    mglclient.frameWidth = frameWidth;
    mglclient.frameHeight = frameHeight;
    mglclient.frameDepth = static_cast<int32_t>(row.srcBits);
    mglclient.frameFourcc = row.srcFourcc;
    mglclient.screenBuffer = screen.data();
    mglclient.screenPitch = static_cast<uint32_t>(pitch);
    mglclient.screenHeight = static_cast<uint32_t>(height);
    mglclient.screenBits = row.dstBits;
    mglclient.screenFourcc = row.dstFourcc;
    mglclient.packet = packet.data();
    if (lineBuffer) allocateLineBuffer(static_cast<uint32_t>(pitch * dstBytes));
    storeViewport(viewport.x1, viewport.y1, viewport.x2, viewport.y2, frameWidth, frameHeight);
    visibleRects.rects = rects;
    visibleRects.capacity = static_cast<ULONG>(count);
    chooseBlitter(BlitterChoice{BlitterChoice::Path::direct, row.blit});

    kDirectPath.regionChanged(count, at, pos);
    kDirectPath.present();

    const std::vector<uint8_t> mask =
        writablePixels(pitch, height, frameWidth, frameHeight, row.dstBits == 16);
    for (size_t pixel = 0; pixel < mask.size(); ++pixel) {
        if (mask[pixel]) continue;
        const size_t offset = pixel * dstBytes;
        check(std::memcmp(screen.data() + offset, before.data() + offset, dstBytes) == 0);
    }

    kDirectPath.regionOff();
    visibleRects.rects = nullptr;
    visibleRects.capacity = 0;
    chooseBlitter(BlitterChoice{});
    freeLineBuffer();
    mglclient = ClientState{};
    return 0;
}
