// Shared pieces of the blitter tests: a machine of the test's own, buffers in the arena with
// inaccessible pages and canary bytes around them, and the scene a blit runs in (frame, screen,
// palette, one or more regions) set up in the client record.
#pragma once

#include <gtest/gtest.h>
#include <kavrith/protocol.h>
#include <platform/dive.h>
#include <platform/dos.h>
#include <testing/arena_pages.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "blitters/blitter_table.h"
#include "blitters/offset_maps.h"
#include "blitters/regions.h"
#include "session/client.h"

namespace blittest {

// Every test program runs on a machine of its own, without a display.
class MachineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { testing_support::useOwnMachine("blitters"); }
};

using testing_support::GuardedMemory;

// Arena memory (the blitters take 32-bit addresses) with margin canary bytes on each side,
// between inaccessible pages. touchEnd: the far end of the trailing margin meets the page after
// it (so a read one byte past it faults); otherwise the leading margin starts right after the
// page before.
inline testing_support::GuardLayout inArena(size_t margin, bool touchEnd) {
    return testing_support::GuardLayout()
        .from(testing_support::kArenaPages)
        .margin(margin)
        .endAtGuard(touchEnd);
}

inline int formatBytes(FOURCC f) {
    if (f == FOURCC_LUT8) return 1;
    if (f == FOURCC_R565) return 2;
    if (f == FOURCC_RGB3 || f == FOURCC_BGR3) return 3;
    return 4;
}

inline std::string formatName(FOURCC f) {
    return std::string{static_cast<char>(f), static_cast<char>(f >> 8), static_cast<char>(f >> 16),
                       static_cast<char>(f >> 24)};
}

// The rectangle a test draws, in the record's terms, on a screen and frame of the given sizes.
struct Geometry {
    const char* name;
    int32_t screenPitch, screenHeight;
    int32_t frameWidth, frameHeight;
    int32_t dstX, dstY, width, height;
    int32_t srcX1, srcX2, srcY1, srcY2;
};

inline void PrintTo(const Geometry& g, std::ostream* os) {
    *os << g.name;
}

inline BlitRegion regionOf(const Geometry& g) {
    BlitRegion r{};
    r.dstX = static_cast<int16_t>(g.dstX);
    r.dstY = static_cast<int16_t>(g.dstY);
    r.width = static_cast<uint16_t>(g.width);
    r.height = static_cast<uint16_t>(g.height);
    r.srcX1 = static_cast<uint16_t>(g.srcX1);
    r.srcX2 = static_cast<uint16_t>(g.srcX2);
    r.srcY1 = static_cast<uint16_t>(g.srcY1);
    r.srcY2 = static_cast<uint16_t>(g.srcY2);
    return r;
}

// A frame, a screen and a palette in the arena, installed in mglclient, and room for regions.
// The frame and screen contents are random; the screen's is remembered to see what changed.
class Scene {
  public:
    Scene(FOURCC srcFormat, FOURCC dstFormat, int32_t screenPitch, int32_t screenHeight,
          int32_t frameWidth, int32_t frameHeight, bool frameTouchesEnd, uint32_t seed)
        : srcFormat(srcFormat),
          dstFormat(dstFormat),
          srcBytes(formatBytes(srcFormat)),
          dstBytes(formatBytes(dstFormat)),
          frame(static_cast<size_t>(frameWidth) * frameHeight * formatBytes(srcFormat),
                inArena(0, frameTouchesEnd)),
          screen(static_cast<size_t>(screenPitch) * screenHeight * formatBytes(dstFormat),
                 inArena(64, true)),
          packet(sizeof(Kavrith_packet), inArena(0, false)) {
        std::mt19937 random(seed);
        for (size_t i = 0; i < frame.size(); ++i) frame.data()[i] = static_cast<uint8_t>(random());
        for (size_t i = 0; i < screen.size(); ++i)
            screen.data()[i] = static_cast<uint8_t>(random());
        auto* p = reinterpret_cast<Kavrith_packet*>(packet.data());
        for (auto& byte : p->state.palette) byte = static_cast<uint8_t>(random());
        before.assign(screen.data(), screen.data() + screen.size());

        mglclient = ClientState{};
        mglclient.frameBuffer = frame.data();
        mglclient.frameWidth = frameWidth;
        mglclient.frameHeight = frameHeight;
        mglclient.frameDepth = srcBytes * 8;
        mglclient.frameFourcc = srcFormat;
        mglclient.screenBuffer = screen.data();
        mglclient.screenPitch = static_cast<uint32_t>(screenPitch);
        mglclient.screenHeight = static_cast<uint32_t>(screenHeight);
        mglclient.screenBits = static_cast<uint32_t>(dstBytes * 8);
        mglclient.screenFourcc = dstFormat;
        mglclient.packet = packet.data();
        allocateLineBuffer(static_cast<uint32_t>(screenPitch * dstBytes));
    }
    ~Scene() {
        for (auto& r : entries) freeOffsetMaps(r);
        regions = nullptr;
        numregions = validRegions = 0;
        freeLineBuffer();
        mglclient = ClientState{};
    }

    // Adds a region, allocates its maps and builds them; returns its index.
    int32_t add(const BlitRegion& region) {
        entries.push_back(region);
        regions = entries.data();
        numregions = validRegions = static_cast<int32_t>(entries.size());
        const auto index = static_cast<int32_t>(entries.size() - 1);
        EXPECT_TRUE(allocateOffsetMaps(entries.back()));
        RemapOffsets(index);
        return index;
    }

    const uint8_t* palette() const {
        return reinterpret_cast<const Kavrith_packet*>(packet.data())->state.palette;
    }
    uint8_t* mutablePalette() {
        return reinterpret_cast<Kavrith_packet*>(packet.data())->state.palette;
    }

    FOURCC srcFormat, dstFormat;
    int srcBytes, dstBytes;
    GuardedMemory frame;
    GuardedMemory screen;
    GuardedMemory packet;
    std::vector<uint8_t> before;
    std::vector<BlitRegion> entries;
};

}  // namespace blittest
