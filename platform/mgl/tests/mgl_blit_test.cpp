// MGL's blits between two custom contexts, pixel by pixel against a reference model: every
// source format onto every destination it can take, unscaled and scaled, with rectangles that
// reach past either buffer, inverted ones and ones at the ends of the int range. Both buffers
// sit against inaccessible pages, so a read or write outside them faults at once.
#include <gtest/gtest.h>
#include <platform/dive.h>
#include <platform/mgl.h>
#include <sys/mman.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Draws random pixels through MGL and checks the result against a small model written here. A Case
// joins two Formats and a Geometry; the test builds both buffers, blits once, then visits each
// destination pixel, works out which source pixel belongs there, and compares colours, or the old
// bytes where nothing may be drawn. decode and encode are the model's colour conversion, sample
// its scaling. A separate test covers refused descriptions and contexts used after they were
// destroyed. This constant is set before the tests run, so that they use a machine of their own.
const std::string kMachineSet = testing_support::useOwnMachine("mgl-blit-test");

// A buffer that ends exactly at an inaccessible page and starts right after another.
class Guarded {
  public:
    explicit Guarded(size_t bytes) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Rounded up to whole pages: with 4096-byte pages, 840 bytes take one page and 5000 take
        // two.
        pages_ = (bytes + page_ - 1) / page_;
        base_ = static_cast<uint8_t*>(mmap(nullptr, (pages_ + 2) * page_, PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        // The mapping has two pages more than the data needs: the first and the last become the
        // guards.
        mprotect(base_, page_, PROT_NONE);
        mprotect(base_ + (pages_ + 1) * page_, page_, PROT_NONE);
        // Counted back from the upper guard, so that one byte past the end faults. For 840 bytes
        // in a 4096-byte page the data starts 3256 bytes into that page.
        data_ = base_ + (pages_ + 1) * page_ - bytes;
    }
    ~Guarded() { munmap(base_, (pages_ + 2) * page_); }
    uint8_t* data() const { return data_; }

  private:
    size_t page_ = 0, pages_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};

// The formats by depth and MGL pixel-format record.
struct Format {
    const char* name;
    int bits;
    // Mask, position and adjustment for red, green, blue and the spare bits, in that order. The
    // model uses the mask and position only.
    pixel_format_t pf;
    uint32_t bytes;
};
// The record stays empty because an 8-bit context is created with a null one; colours come from
// the palette.
const Format kLut8{"LUT8", 8, {}, 1};
const Format kR555{"R555", 15, {0x1F, 10, 3, 0x1F, 5, 3, 0x1F, 0, 3, 0, 0, 0}, 2};
const Format kR565{"R565", 16, {0x1F, 11, 0, 0x3F, 5, 0, 0x1F, 0, 0, 0, 0, 0}, 2};
// Positions count from the pixel's lowest byte, so red at 0 is the first byte in memory; BGR3 has
// blue there.
const Format kRgb3{"RGB3", 24, {0xFF, 0, 0, 0xFF, 8, 0, 0xFF, 16, 0, 0, 0, 0}, 3};
const Format kBgr3{"BGR3", 24, {0xFF, 16, 0, 0xFF, 8, 0, 0xFF, 0, 0, 0, 0, 0}, 3};
const Format kRgb4{"RGB4", 32, {0xFF, 0, 0, 0xFF, 8, 0, 0xFF, 16, 0, 0xFF, 24, 0}, 4};
const Format kBgr4{"BGR4", 32, {0xFF, 16, 0, 0xFF, 8, 0, 0xFF, 0, 0, 0xFF, 24, 0}, 4};
const Format* const kFormats[] = {&kLut8, &kR555, &kR565, &kRgb3, &kBgr3, &kRgb4, &kBgr4};

struct Rgb {
    uint32_t r, g, b;
};

// A channel of n bits widened to 8 by repeating its top bits.
uint32_t widen(uint32_t v, int n) {
    // Holds for 4 to 8 bits. Five-bit 0x10 becomes 0x80 | 0x04 = 0x84, and 0x1F becomes 0xFF, so
    // full intensity stays full.
    return n == 8 ? v : (v << (8 - n)) | (v >> (2 * n - 8));
}

Rgb decode(const Format& f, const uint8_t* p, const uint32_t* palette) {
    if (f.bits == 8) {
        const uint32_t c = palette[p[0]];
        return {c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF};
    }
    uint32_t v = 0;
    // Put together lowest byte first, whatever the pixel's size, which also covers the 3-byte
    // formats.
    for (uint32_t i = 0; i < f.bytes; ++i) v |= uint32_t{p[i]} << (8 * i);
    auto channel = [&](uint8_t mask, uint8_t pos) {
        // The mask is unshifted, so its set bits are the channel's width: 0x3F gives 6.
        const int n = __builtin_popcount(mask);
        return widen(v >> pos & mask, n);
    };
    return {channel(f.pf.redMask, f.pf.redPos), channel(f.pf.greenMask, f.pf.greenPos),
            channel(f.pf.blueMask, f.pf.bluePos)};
}

// The colour bits of a destination pixel (the spare byte of 32-bit pixels is not compared).
uint32_t encode(const Format& f, Rgb c) {
    auto channel = [&](uint32_t value, uint8_t mask, uint8_t pos) {
        const int n = __builtin_popcount(mask);
        // The low bits are dropped without rounding: 0x84 in a 5-bit channel is 0x10, so widening
        // and narrowing again gives back the same value.
        return (value >> (8 - n)) << pos;
    };
    return channel(c.r, f.pf.redMask, f.pf.redPos) | channel(c.g, f.pf.greenMask, f.pf.greenPos) |
           channel(c.b, f.pf.blueMask, f.pf.bluePos);
}

uint32_t colourBits(const Format& f, const uint8_t* p) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < f.bytes; ++i) v |= uint32_t{p[i]} << (8 * i);
    if (f.bits == 8) return v;
    // White sets every colour bit, which yields the mask: 0x7FFF for R555, whose top bit is spare,
    // and 0xFFFFFF for RGB4.
    const uint32_t mask = encode(f, {255, 255, 255});
    return v & mask;
}

struct Geometry {
    const char* name;
    int srcW, srcH, dstW, dstH;
    int left, top, right, bottom;      // source rectangle
    int dLeft, dTop, dRight, dBottom;  // destination rectangle (stretch only)
    bool stretch;
    int srcPad;  // bytes after each source row
};

const std::vector<Geometry>& geometries() {
    static const std::vector<Geometry> all = {
        {"unscaled", 20, 14, 32, 24, 0, 0, 20, 14, 5, 3, 0, 0, false, 0},
        {"unscaled_part_to_corner", 20, 14, 32, 24, 4, 2, 15, 11, 0, 0, 0, 0, false, 3},
        {"unscaled_past_every_edge", 20, 14, 16, 10, -7, -5, 40, 30, -3, -2, 0, 0, false, 1},
        {"unscaled_off_the_destination", 20, 14, 16, 10, 0, 0, 20, 14, 16, 0, 0, 0, false, 0},
        {"unscaled_inverted", 20, 14, 16, 10, 15, 10, 2, 3, 0, 0, 0, 0, false, 0},
        {"unscaled_int_range", 20, 14, 16, 10, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MIN,
         0, 0, false, 0},
        {"unscaled_huge_offset", 20, 14, 16, 10, 0, 0, 20, 14, INT_MAX, INT_MAX, 0, 0, false, 0},
        {"doubled", 10, 7, 32, 24, 0, 0, 10, 7, 0, 0, 0, 0, true, 2},
        {"enlarged_odd", 9, 5, 32, 24, 1, 1, 8, 5, 3, 2, 30, 23, true, 0},
        {"reduced", 31, 29, 32, 24, 0, 0, 31, 29, 1, 1, 13, 9, true, 1},
        {"stretched_past_both", 12, 10, 16, 12, -6, -4, 18, 14, -5, -3, 25, 20, true, 0},
        {"stretched_int_range_destination", 12, 10, 16, 12, 0, 0, 12, 10, INT_MIN, INT_MIN, INT_MAX,
         INT_MAX, true, 0},
        {"stretched_int_range_source", 12, 10, 16, 12, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 16,
         12, true, 0},
        {"stretched_inverted", 12, 10, 16, 12, 0, 0, 12, 10, 10, 8, 2, 1, true, 0},
        {"stretched_empty_source", 12, 10, 16, 12, 4, 4, 4, 9, 0, 0, 16, 12, true, 0},
    };
    return all;
}

struct Case {
    const Format* src;
    const Format* dst;
    const Geometry* geometry;
};

class MglBlit : public ::testing::TestWithParam<Case> {};

TEST_P(MglBlit, MatchesReferenceAndStaysInsideBothBuffers) {
    const Format& sf = *GetParam().src;
    const Format& df = *GetParam().dst;
    const Geometry& g = *GetParam().geometry;
    // A seed made from the case itself gives the same pixels on each run, so a failure can be
    // repeated.
    std::mt19937 random(static_cast<uint32_t>(sf.bits * 131 + df.bits * 7 + g.srcW));

    const int srcPitch = g.srcW * static_cast<int>(sf.bytes) + g.srcPad;
    Guarded srcMemory(static_cast<size_t>(srcPitch) * g.srcH);
    uint8_t* src = srcMemory.data();
    // The padding after each row is random too, so a blit that steps by the wrong pitch picks up
    // wrong pixels.
    for (int i = 0; i < srcPitch * g.srcH; ++i) src[i] = static_cast<uint8_t>(random());
    const int dstPitch = g.dstW * static_cast<int>(df.bytes);
    Guarded dstMemory(static_cast<size_t>(dstPitch) * g.dstH);
    uint8_t* dst = dstMemory.data();
    std::memset(dst, 0xA5, static_cast<size_t>(dstPitch) * g.dstH);
    // Kept to prove that pixels outside the drawn area keep their bytes.
    const std::vector<uint8_t> before(dst, dst + static_cast<size_t>(dstPitch) * g.dstH);

    // Copies, because the formats are const and MGL_createCustomDC takes a pointer to a modifiable
    // record.
    pixel_format_t spf = sf.pf, dpf = df.pf;
    MGLDC* from = MGL_createCustomDC(g.srcW, g.srcH, sf.bits, sf.bits == 8 ? nullptr : &spf,
                                     srcPitch, src, 0);
    MGLDC* to = MGL_createCustomDC(g.dstW, g.dstH, df.bits, df.bits == 8 ? nullptr : &dpf, dstPitch,
                                   dst, 0);
    ASSERT_TRUE(from && to) << MGL_errorMsg(MGL_result());
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        // 0x00RRGGBB, the layout that decode takes apart.
        palette[i] = random() & 0xFFFFFF;
        MGL_setPaletteEntry(from, i, palette[i] >> 16 & 0xFF, palette[i] >> 8 & 0xFF,
                            palette[i] & 0xFF);
    }
    // Setting entries is not enough: an 8-bit source is shown with the realised ones.
    MGL_realizePalette(from, 256, 0, 0);

    int64_t dLeft = g.dLeft, dTop = g.dTop, dRight = g.dRight, dBottom = g.dBottom;
    if (g.stretch) {
        MGL_stretchBltCoord(to, from, g.left, g.top, g.right, g.bottom, g.dLeft, g.dTop, g.dRight,
                            g.dBottom, MGL_REPLACE_MODE);
    } else {
        MGL_bitBltCoord(to, from, g.left, g.top, g.right, g.bottom, g.dLeft, g.dTop,
                        MGL_REPLACE_MODE);
        // An unscaled blit has the source's size. The sum is done in 64 bits: from INT_MIN to
        // INT_MAX the width is 4294967295, too large for an int.
        dRight = dLeft + (int64_t{g.right} - g.left);
        dBottom = dTop + (int64_t{g.bottom} - g.top);
    }
    // A blit that is clipped away entirely, or whose rectangle is empty or inverted, still counts
    // as a success.
    EXPECT_EQ(MGL_result(), grOK) << MGL_errorMsg(MGL_result());

    const int64_t sw = int64_t{g.right} - g.left, sh = int64_t{g.bottom} - g.top;
    const int64_t dw = dRight - dLeft, dh = dBottom - dTop;
    // The reference: the source pixel under the destination pixel's centre.
    auto sample = [](int64_t i, int64_t start, int64_t s, int64_t d) {
        // For enlarged_odd, 7 source columns from 1 fill 27: the first takes 1 + 7/54 = 1, the
        // last 1 + 371/54 = 7. With equal sizes it reduces to start + i. The products need 128
        // bits: in unscaled_int_range they come to about 2^64.
        return start + static_cast<int64_t>((__int128{2} * i + 1) * s / (__int128{2} * d));
    };
    for (int y = 0; y < g.dstH; ++y)
        for (int x = 0; x < g.dstW; ++x) {
            const uint8_t* out = dst + y * dstPitch + x * static_cast<int>(df.bytes);
            const uint8_t* old = before.data() + y * dstPitch + x * static_cast<int>(df.bytes);
            bool drawn = false;
            int64_t sx = 0, sy = 0;
            // The sizes are tested first, so sample never divides by zero.
            if (sw > 0 && sh > 0 && dw > 0 && dh > 0 && x >= dLeft && x < dRight && y >= dTop &&
                y < dBottom) {
                sx = sample(x - dLeft, g.left, sw, dw);
                sy = sample(y - dTop, g.top, sh, dh);
                // A destination pixel whose source lies outside the buffer must stay untouched,
                // not take the nearest edge pixel.
                drawn = sx >= 0 && sx < g.srcW && sy >= 0 && sy < g.srcH;
            }
            if (!drawn) {
                // All bytes of the pixel are compared here, the spare one included.
                ASSERT_EQ(std::memcmp(out, old, df.bytes), 0) << "written at " << x << "," << y;
                continue;
            }
            const uint8_t* in = src + sy * srcPitch + sx * static_cast<int64_t>(sf.bytes);
            // Between 8-bit contexts the index itself is copied; the palette plays no part.
            const uint32_t expected = df.bits == 8 ? in[0] : encode(df, decode(sf, in, palette));
            ASSERT_EQ(colourBits(df, out), expected)
                << "pixel " << x << "," << y << " from " << sx << "," << sy;
        }
    MGL_destroyDC(from);
    MGL_destroyDC(to);
}

// Seven formats make 49 pairs; the six that would put colour onto LUT8 are left out. The remaining
// 43 over 15 geometries give 645 cases.
std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Geometry& g : geometries())
        for (const Format* s : kFormats)
            for (const Format* d : kFormats)
                if (d->bits != 8 || s->bits == 8) cases.push_back({s, d, &g});
    return cases;
}

// Gives names such as LUT8_to_R565_reduced. GoogleTest wants them unique and made of letters,
// digits and underscores, which also binds the names of formats and geometries.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.src->name) + "_to_" + info.param.dst->name + "_" +
           info.param.geometry->name;
}

INSTANTIATE_TEST_SUITE_P(AllFormats, MglBlit, ::testing::ValuesIn(allCases()), caseName);

TEST(MglContexts, RefusedDescriptionsAndDeadContexts) {
    uint8_t buffer[64 * 4] = {};
    pixel_format_t rgb4 = kRgb4.pf;
    // Red at bit 3 is eight bits wide and so overlaps green at bit 8.
    pixel_format_t odd{0xFF, 3, 0, 0xFF, 8, 0, 0xFF, 16, 0, 0, 0, 0};
    struct Refused {
        const char* what;
        int w, h, bits;
        pixel_format_t* pf;
        int pitch;
        void* surface;
    } refused[] = {
        {"pitch too small", 16, 4, 32, &rgb4, 63, buffer},
        {"no record for 32 bits", 16, 4, 32, nullptr, 64, buffer},
        {"unknown channel layout", 16, 4, 32, &odd, 64, buffer},
        {"depth 12", 16, 4, 12, &rgb4, 64, buffer},
        {"no buffer", 16, 4, 32, &rgb4, 64, nullptr},
        {"zero width", 0, 4, 32, &rgb4, 64, buffer},
        {"negative height", 16, -4, 32, &rgb4, 64, buffer},
        {"side too large", 20000, 1, 8, nullptr, 20000, buffer},
    };
    // The first seven each spoil one thing in the 16x4 description accepted below: a row needs 16
    // * 4 = 64 bytes, so 63 is one short. The last has pitch enough for its width, which leaves
    // the side itself as the reason.
    for (const Refused& r : refused) {
        EXPECT_EQ(MGL_createCustomDC(r.w, r.h, r.bits, r.pf, r.pitch, r.surface, 0), nullptr)
            << r.what;
        EXPECT_EQ(MGL_result(), grBadFormat) << r.what;
    }
    MGLDC* dc = MGL_createCustomDC(16, 4, 32, &rgb4, 64, buffer, 0);
    ASSERT_NE(dc, nullptr);
    EXPECT_LT(reinterpret_cast<uintptr_t>(dc), uintptr_t{1} << 32) << "fits a 32-bit field";
    EXPECT_EQ(MGL_surfaceOf(dc), buffer);
    // The largest coordinates, not the sizes: 16 by 4 gives 15 and 3.
    EXPECT_EQ(MGL_sizex(dc), 15);
    EXPECT_EQ(MGL_sizey(dc), 3);
    // Colour onto an 8-bit context is refused, and so is any mix but the plain copy.
    uint8_t indices[16 * 4] = {};
    MGLDC* lut = MGL_createCustomDC(16, 4, 8, nullptr, 16, indices, 0);
    MGL_bitBltCoord(lut, dc, 0, 0, 16, 4, 0, 0, MGL_REPLACE_MODE);
    EXPECT_EQ(MGL_result(), grBadFormat);
    MGL_bitBltCoord(dc, dc, 0, 0, 16, 4, 0, 0, 0);
    EXPECT_EQ(MGL_result(), grBadFormat);
    EXPECT_EQ(MGL_destroyDC(dc), 1);
    EXPECT_EQ(MGL_destroyDC(lut), 1);
    // A destroyed context, a made-up address and null are refused, never followed.
    EXPECT_EQ(MGL_destroyDC(dc), 0);
    EXPECT_EQ(MGL_result(), grInvalidDC);
    MGL_bitBltCoord(dc, dc, 0, 0, 16, 4, 0, 0, MGL_REPLACE_MODE);
    EXPECT_EQ(MGL_result(), grInvalidDC);
    EXPECT_EQ(MGL_surfaceOf(reinterpret_cast<MGLDC*>(buffer)), nullptr);
    EXPECT_EQ(MGL_sizex(nullptr), -1);
    EXPECT_EQ(MGL_result(), grInvalidDC);
}

}  // namespace
