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
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "blitters/blit_context.h"
#include "blitters/blitter_table.h"
#include "blitters/offset_maps.h"
#include "blitters/regions.h"

namespace blittest {

// Test programs that need the arena run on a machine of their own, without a display.
class MachineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        const std::string name = "blitters-" + std::to_string(getpid());
        setenv("PLATFORM_MACHINE", name.c_str(), 1);
        setenv("PLATFORM_DISPLAY", "none", 1);
    }
};

inline size_t pageSize() {
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Where a guarded buffer lives: private memory, or the machine's arena (32-bit addresses, for
// the client record).
enum class Memory { Private, Arena };

// bytes of memory with margin canary bytes on each side, and an inaccessible page before and
// after the lot. touchEnd: the far end of the trailing margin meets the page after it (so a read
// one byte past it faults); otherwise the leading margin starts right after the page before.
class GuardedBuffer {
  public:
    GuardedBuffer(size_t bytes, size_t margin, bool touchEnd, Memory memory = Memory::Private)
        : bytes_(bytes), margin_(margin), memory_(memory) {
        const size_t page = pageSize();
        const size_t inner = bytes + 2 * margin;
        span_ = (inner + page - 1) / page * page;
        if (span_ == 0) span_ = page;
        void* block = nullptr;
        if (memory == Memory::Arena) {
            const APIRET rc =
                DosAllocSharedMem(&block, nullptr, static_cast<ULONG>(span_ + 2 * page),
                                  PAG_COMMIT | PAG_READ | PAG_WRITE);
            if (rc != NO_ERROR) {
                ADD_FAILURE() << "DosAllocSharedMem failed: " << rc;
                return;
            }
        } else {
            block = mmap(nullptr, span_ + 2 * page, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED) {
                ADD_FAILURE() << "mmap failed";
                return;
            }
        }
        block_ = static_cast<uint8_t*>(block);
        uint8_t* body = block_ + page;
        data_ = touchEnd ? body + span_ - inner + margin : body + margin;
        for (size_t i = 0; i < margin; ++i) {
            data_[-1 - static_cast<ptrdiff_t>(i)] = canary(i);
            data_[bytes + i] = canary(i + 7);
        }
        mprotect(block_, page, PROT_NONE);
        mprotect(body + span_, page, PROT_NONE);
    }
    ~GuardedBuffer() {
        if (!block_) return;
        const size_t page = pageSize();
        if (memory_ == Memory::Private) {
            munmap(block_, span_ + 2 * page);
            return;
        }
        mprotect(block_, span_ + 2 * page, PROT_READ | PROT_WRITE);
        DosFreeMem(block_);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return bytes_; }
    bool canariesIntact() const {
        for (size_t i = 0; i < margin_; ++i)
            if (data_[-1 - static_cast<ptrdiff_t>(i)] != canary(i) ||
                data_[bytes_ + i] != canary(i + 7))
                return false;
        return true;
    }
    // Makes the whole body inaccessible (for blits that must not read it at all).
    void protectAll() {
        const size_t page = pageSize();
        mprotect(block_ + page, span_, PROT_NONE);
    }

  private:
    static uint8_t canary(size_t i) { return static_cast<uint8_t>(0xA5 ^ (i * 29)); }

    size_t bytes_;
    size_t margin_;
    Memory memory_;
    size_t span_ = 0;
    uint8_t* block_ = nullptr;
    uint8_t* data_ = nullptr;
};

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

// A frame, a screen, a palette and a line buffer, and room for regions with their offset maps.
// The frame and screen contents are random; the screen's is remembered to see what changed.
class Scene {
  public:
    Scene(FOURCC srcFormat, FOURCC dstFormat, int32_t screenPitch, int32_t screenHeight,
          int32_t frameWidth, int32_t frameHeight, bool frameTouchesEnd, uint32_t seed,
          Memory memory = Memory::Private)
        : srcFormat(srcFormat),
          dstFormat(dstFormat),
          srcBytes(formatBytes(srcFormat)),
          dstBytes(formatBytes(dstFormat)),
          frame(static_cast<size_t>(frameWidth) * frameHeight * formatBytes(srcFormat), 0,
                frameTouchesEnd, memory),
          screen(static_cast<size_t>(screenPitch) * screenHeight * formatBytes(dstFormat), 64, true,
                 memory),
          packet(sizeof(Kavrith_packet), 0, false, memory),
          line(static_cast<size_t>(screenPitch) * formatBytes(dstFormat)) {
        std::mt19937 random(seed);
        for (size_t i = 0; i < frame.size(); ++i) frame.data()[i] = static_cast<uint8_t>(random());
        for (size_t i = 0; i < screen.size(); ++i)
            screen.data()[i] = static_cast<uint8_t>(random());
        for (int i = 0; i < 256 * 4; ++i) mutablePalette()[i] = static_cast<uint8_t>(random());
        before.assign(screen.data(), screen.data() + screen.size());

        screenDesc = BlitScreen{screen.data(), screenPitch, screenHeight,
                                static_cast<uint32_t>(dstBytes * 8)};
        frameDesc = BlitFrame{frame.data(), frameWidth, frameHeight,
                              static_cast<uint32_t>(srcBytes * 8), palette()};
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
    ULONG blit(const BlitterEntry& row, int32_t index) {
        return directBlitOf(&row)(context(index));
    }

    const uint8_t* palette() const {
        return reinterpret_cast<const Kavrith_packet*>(packet.data())->state.palette;
    }
    uint8_t* mutablePalette() {
        return reinterpret_cast<Kavrith_packet*>(packet.data())->state.palette;
    }

    FOURCC srcFormat, dstFormat;
    int srcBytes, dstBytes;
    GuardedBuffer frame;
    GuardedBuffer screen;
    GuardedBuffer packet;  // the palette lies where the session keeps it
    std::vector<uint8_t> line;
    std::vector<uint8_t> before;
    BlitScreen screenDesc;
    BlitFrame frameDesc;
    std::vector<BlitRegion> entries;
    std::vector<std::vector<int32_t>> xMaps, yMaps;
};

}  // namespace blittest
