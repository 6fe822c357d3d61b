// Shared pieces of the blitter tests: buffers with inaccessible pages and canary bytes around
// them (in private memory, or in the arena of a machine of the test's own where a 32-bit
// address is needed), and the scene a blit runs in (frame, screen, palette, one or more regions
// with their offset maps), handed to the blits as contexts.
#pragma once

#include <gtest/gtest.h>
#include <kavrith/protocol.h>
#include <platform/dive.h>
#include <platform/dos.h>
#include <platform/fourcc.h>
#include <platform/nearest_colour.h>
#include <testing/arena_pages.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "blitters/blit_context.h"
#include "blitters/blitter_table.h"
#include "blitters/offset_maps.h"
#include "blitters/regions.h"

using namespace zentravo;

namespace blittest {

// Test programs that need the arena run on a machine of their own, without a display.
class MachineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { testing_support::useOwnMachine("blitters"); }
};

using testing_support::GuardedMemory;

// Where a guarded buffer lives: private memory, or the machine's arena (32-bit addresses, for
// the client record).
enum class Memory { Private, Arena };

// margin canary bytes on each side of a buffer, between inaccessible pages, in private memory
// or the arena. touchEnd: the far end of the trailing margin meets the page after it (so a read
// one byte past it faults); otherwise the leading margin starts right after the page before.
inline testing_support::GuardLayout guarded(size_t margin, bool touchEnd, Memory memory) {
    testing_support::GuardLayout layout;
    layout.margin(margin).endAtGuard(touchEnd);
    if (memory == Memory::Arena) layout.from(testing_support::kArenaPages);
    return layout;
}

// Bytes per pixel of a format, signed for the tests' offset arithmetic.
inline int formatBytes(FOURCC f) {
    return static_cast<int>(platform::fourccBits(f) / 8);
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

// An 8-bit screen's colours (0x00RRGGBB) and their nearest-entry table.
struct ScreenColours {
    uint32_t palette[256];
    uint8_t nearest[platform::kColourCells];
};

// Random colours that every scene's 8-bit screen shows at first: their table is worked out once.
inline const ScreenColours& randomScreenColours() {
    static const ScreenColours* const colours = [] {
        auto* c = new ScreenColours;
        std::mt19937 random(0x5CEE);
        for (uint32_t& colour : c->palette) colour = random() & 0xFFFFFF;
        platform::fillNearestTable(c->palette, c->nearest);
        return c;
    }();
    return *colours;
}

// A frame, a screen, a palette and a line buffer, and room for regions with their offset maps.
// The frame and screen contents are random; the screen's is remembered to see what changed. An
// 8-bit screen shows random colours, with their nearest-entry table.
class Scene {
  public:
    Scene(FOURCC srcFormat, FOURCC dstFormat, int32_t screenPitch, int32_t screenHeight,
          int32_t frameWidth, int32_t frameHeight, bool frameTouchesEnd, uint32_t seed,
          Memory memory = Memory::Private)
        : srcFormat(srcFormat),
          dstFormat(dstFormat),
          srcBytes(formatBytes(srcFormat)),
          dstBytes(formatBytes(dstFormat)),
          frame(static_cast<size_t>(frameWidth) * frameHeight * formatBytes(srcFormat),
                guarded(0, frameTouchesEnd, memory)),
          screen(static_cast<size_t>(screenPitch) * screenHeight * formatBytes(dstFormat),
                 guarded(64, true, memory)),
          packet(sizeof(Kavrith_packet), guarded(0, false, memory)),
          line(static_cast<size_t>(screenPitch) * formatBytes(dstFormat)) {
        std::mt19937 random(seed);
        for (size_t i = 0; i < frame.size(); ++i) frame.data()[i] = static_cast<uint8_t>(random());
        for (size_t i = 0; i < screen.size(); ++i)
            screen.data()[i] = static_cast<uint8_t>(random());
        for (int i = 0; i < 256 * 4; ++i) mutablePalette()[i] = static_cast<uint8_t>(random());
        before.assign(screen.data(), screen.data() + screen.size());

        screenDesc = BlitScreen{screen.data(), screenPitch, screenHeight,
                                static_cast<uint32_t>(dstBytes * 8), nearest};
        const ScreenColours& shown = randomScreenColours();
        std::copy(std::begin(shown.palette), std::end(shown.palette), screenPalette);
        std::copy(std::begin(shown.nearest), std::end(shown.nearest), nearest);
        frameDesc = BlitFrame{frame.data(), frameWidth, frameHeight,
                              static_cast<uint32_t>(srcBytes * 8), palette()};
    }

    // The colours an 8-bit screen shows from now on (0x00RRGGBB), with their table.
    void setScreenPalette(const uint32_t (&colours)[256]) {
        std::copy(std::begin(colours), std::end(colours), screenPalette);
        platform::fillNearestTable(screenPalette, nearest);
    }

    // Adds a region and builds its maps; returns its index.
    int32_t add(const BlitRegion& region) {
        entries.push_back(region);
        xMaps.emplace_back(region.width * 2u + 2u);
        yMaps.emplace_back(region.height + 1u);
        buildOffsetMaps(entries.back(), xMaps.back().data(), yMaps.back().data(), screenDesc,
                        frameDesc);
        return static_cast<int32_t>(entries.size() - 1);
    }

    // What a blit of region index reads.
    BlitContext context(int32_t index) {
        BlitContext c;
        c.screen = screenDesc;
        c.frame = frameDesc;
        c.region = entries[index];
        c.xMap = xMaps[index].data();
        c.yMap = yMaps[index].data();
        c.lineBuffer = line.empty() ? nullptr : line.data();
        c.lineBufferBytes = static_cast<uint32_t>(line.size());
        return c;
    }
    // Blits region index with the blit of a row of the table.
    ULONG blit(const BlitterEntry& row, int32_t index) { return row.blit(context(index)); }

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
    GuardedMemory packet;  // the palette, at its place in a request record (guarded)
    std::vector<uint8_t> line;
    uint32_t screenPalette[256];  // an 8-bit screen's colours, 0x00RRGGBB
    uint8_t nearest[platform::kColourCells];
    std::vector<uint8_t> before;
    BlitScreen screenDesc;
    BlitFrame frameDesc;
    std::vector<BlitRegion> entries;
    std::vector<std::vector<int32_t>> xMaps, yMaps;
};

}  // namespace blittest
