// The front screen's texture, drawn by SDL's software renderer onto a memory surface (no
// display needed): every screen format shows the colours its bytes stand for, an update sends
// only the changed area, and a new palette, a new screen or a format SDL cannot show are
// handled.
#include "../screen_texture.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <platform/dive.h>

#include <random>
#include <string>
#include <vector>

#include "internal/pixel_formats.h"
#include "internal/surface_pixels.h"

namespace {

using namespace platform::presenter;
using platform::ScreenArea;

constexpr uint32_t kW = 7, kH = 5;

// A screen of random bytes, rows padded past the pixels so that a wrong pitch shows.
struct Screen {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> palette;
    SurfaceView view;
    Screen(uint32_t fourcc, uint32_t pitch, bool withPalette, uint32_t seed)
        : bytes(pitch * kH), palette(256) {
        std::mt19937 random(seed);
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
        for (auto& c : palette) c = random() & 0xFFFFFF;
        view = {bytes.data(), kW, kH, pitch, fourcc, withPalette ? palette.data() : nullptr};
    }
    Screen(const Screen& other) : bytes(other.bytes), palette(other.palette), view(other.view) {
        view.pixels = bytes.data();
        if (other.view.palette) view.palette = palette.data();
    }
    void scramble(uint32_t seed) {
        std::mt19937 random(seed);
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
    }
    // The colour of a pixel as the screen's bytes say (0x00RRGGBB).
    uint32_t colour(uint32_t x, uint32_t y) const {
        std::vector<uint32_t> row(kW);
        EXPECT_TRUE(rowToXrgb(view, y, row.data()));
        return row[x];
    }
};

// A software renderer onto a memory surface of the screen's size.
class Target {
  public:
    Target() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_XRGB8888);
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    }
    ~Target() {
        texture.reset();  // before the renderer that made it
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    bool ok() const { return renderer_ != nullptr; }
    bool update(const SurfaceView& view, const ScreenArea& changed) {
        return texture.update(renderer_, view, changed);
    }
    // What the texture shows at a pixel once drawn (0x00RRGGBB).
    uint32_t shown(uint32_t x, uint32_t y) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture.texture(), nullptr, nullptr);
        SDL_RenderFlush(renderer_);
        const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    ScreenTexture texture;

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

struct Format {
    uint32_t fourcc;
    uint32_t pitch;  // bytes per row, more than the pixels need
    bool palette;
};
// Every format the screens have; LUT8 with its own palette and without (grey levels), one
// with a pitch that pixman cannot read in place.
const Format kFormats[] = {
    {FOURCC_BGR4, 4 * kW + 4, false}, {FOURCC_RGB4, 4 * kW + 8, false},
    {FOURCC_R565, 2 * kW + 2, false}, {FOURCC_RGB3, 3 * kW + 3, false},
    {FOURCC_BGR3, 3 * kW + 1, false}, {FOURCC_LUT8, kW + 5, true},
    {FOURCC_LUT8, kW + 2, false},
};

// The colour that a screen pixel stands for, as a display shows it: exact for 8-bit channels;
// a 16-bit pixel's channels are widened by SDL in its own way, so only the bits the pixel holds
// are compared.
uint32_t asShown(uint32_t fourcc, uint32_t colour) {
    return fourcc == FOURCC_R565 ? colour & 0xF8FCF8 : colour;
}

void expectShows(Target& t, const Screen& s, const ScreenArea& area, const Screen* before) {
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const bool inside = int32_t(x) >= area.left && int32_t(x) < area.right &&
                                int32_t(y) >= area.top && int32_t(y) < area.bottom;
            const uint32_t want = inside || !before ? s.colour(x, y) : before->colour(x, y);
            ASSERT_EQ(asShown(s.view.fourcc, t.shown(x, y)), asShown(s.view.fourcc, want))
                << std::hex << x << "," << y << " inside " << inside;
        }
}

TEST(ScreenTexture, EveryFormatShowsItsColoursAndOnlyTheChangedAreaIsSent) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(platform::fourccText(f.fourcc) + " pitch " + std::to_string(f.pitch));
        Target t;
        ASSERT_TRUE(t.ok()) << SDL_GetError();
        Screen s(f.fourcc, f.pitch, f.palette, f.fourcc);
        // The first update sends everything, whatever area is given.
        ASSERT_TRUE(t.update(s.view, {1, 1, 2, 2}));
        EXPECT_EQ(t.texture.counts().lastUpload, (ScreenArea{0, 0, kW, kH}));
        expectShows(t, s, {0, 0, kW, kH}, nullptr);

        // New bytes everywhere, but only a corner said to have changed: only it is sent.
        const Screen before = s;
        s.scramble(f.fourcc + 1);
        const uint64_t sent = t.texture.counts().pixelsUploaded;
        const ScreenArea corner{kW - 3, kH - 2, kW + 40, kH + 40};  // reaching past the edge
        ASSERT_TRUE(t.update(s.view, corner));
        const ScreenArea clipped{kW - 3, kH - 2, kW, kH};
        EXPECT_EQ(t.texture.counts().lastUpload, clipped);
        EXPECT_EQ(t.texture.counts().pixelsUploaded - sent, 3u * 2u);
        expectShows(t, s, clipped, &before);

        // Nothing changed: nothing is sent.
        const uint32_t uploads = t.texture.counts().uploads;
        ASSERT_TRUE(t.update(s.view, {}));
        EXPECT_EQ(t.texture.counts().uploads, uploads);
        // Asked to, everything goes again.
        t.texture.showAllNext();
        ASSERT_TRUE(t.update(s.view, {}));
        EXPECT_EQ(t.texture.counts().lastUpload, (ScreenArea{0, 0, kW, kH}));
        expectShows(t, s, {0, 0, kW, kH}, nullptr);
    }
}

TEST(ScreenTexture, NewPaletteOrOtherScreenSendsEverything) {
    Target t;
    ASSERT_TRUE(t.ok()) << SDL_GetError();
    Screen lut(FOURCC_LUT8, kW + 1, true, 7);
    ASSERT_TRUE(t.update(lut.view, {}));
    // A palette entry that a pixel uses changes colour: the whole screen is shown again.
    const uint8_t index = lut.bytes[0];
    lut.palette[index] ^= 0x804020;
    const uint32_t uploads = t.texture.counts().uploads;
    ASSERT_TRUE(t.update(lut.view, {}));
    EXPECT_EQ(t.texture.counts().uploads, uploads + 1);
    EXPECT_EQ(t.texture.counts().lastUpload, (ScreenArea{0, 0, kW, kH}));
    expectShows(t, lut, {0, 0, kW, kH}, nullptr);

    // Another screen of the same size and format (a new surface in front): all of it.
    Screen other(FOURCC_LUT8, kW + 1, true, 8);
    ASSERT_TRUE(t.update(other.view, {0, 0, 1, 1}));
    EXPECT_EQ(t.texture.counts().lastUpload, (ScreenArea{0, 0, kW, kH}));
    expectShows(t, other, {0, 0, kW, kH}, nullptr);
    // Another format: a texture of its own layout, all of it.
    Screen colour(FOURCC_RGB3, 3 * kW, false, 9);
    ASSERT_TRUE(t.update(colour.view, {0, 0, 1, 1}));
    EXPECT_EQ(t.texture.counts().lastUpload, (ScreenArea{0, 0, kW, kH}));
    expectShows(t, colour, {0, 0, kW, kH}, nullptr);
}

TEST(ScreenTexture, ScreensThatCannotBeShownAreRefused) {
    Target t;
    ASSERT_TRUE(t.ok()) << SDL_GetError();
    Screen good(FOURCC_BGR4, 4 * kW, false, 1);
    ASSERT_TRUE(t.update(good.view, {}));
    struct Case {
        const char* what;
        SurfaceView view;
    };
    const Case cases[] = {
        {"R555: no layout", {good.bytes.data(), kW, kH, 4 * kW, FOURCC_R555}},
        {"pitch shorter than a row", {good.bytes.data(), kW, kH, 4 * kW - 1, FOURCC_BGR4}},
        {"no pixels", {nullptr, kW, kH, 4 * kW, FOURCC_BGR4}},
        {"no rows", {good.bytes.data(), kW, 0, 4 * kW, FOURCC_BGR4}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(t.update(c.view, {0, 0, 1, 1})) << c.what;
        EXPECT_EQ(t.texture.texture(), nullptr) << c.what;
    }
    EXPECT_EQ(textureFormatFor(FOURCC_R555), 0u);
    EXPECT_EQ(textureFormatFor(FOURCC_RGB4), uint32_t{SDL_PIXELFORMAT_XBGR8888});
}

}  // namespace
