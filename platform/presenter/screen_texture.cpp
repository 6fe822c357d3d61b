// Uploading the front screen into its texture: a table of the screen formats with the SDL
// format that holds each one's rows unchanged; the one format SDL cannot take ("LUT8") goes
// through pixman and the screen's palette into a 32-bit texture.
#include "screen_texture.h"

#include <pixman.h>
#include <platform/dive.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include "internal/pixman_image.h"

#if defined(__SANITIZE_THREAD__)
// The screen is scanned out while PM and DIVE draw into it, as a display reads video memory;
// a torn frame is redrawn at the next change. Tell the race detector that these reads are
// meant.
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#define SCANOUT_BEGIN() AnnotateIgnoreReadsBegin(__FILE__, __LINE__)
#define SCANOUT_END() AnnotateIgnoreReadsEnd(__FILE__, __LINE__)
#else
#define SCANOUT_BEGIN()
#define SCANOUT_END()
#endif

namespace platform::presenter {

// The colours an 8-bit screen was last uploaded with, in pixman's form.
struct PaletteState {
    pixman_indexed_t indexed{};
    bool known = false;
    std::vector<uint8_t> rows;  // index rows re-laid on 32-bit boundaries when pixman needs it
};

namespace {

// The screen formats' bytes are in memory order; SDL's packed formats are native words, which
// match them on a little-endian host only.
static_assert(std::endian::native == std::endian::little,
              "the texture formats below read the screen's bytes as little-endian words");

struct Layout {
    uint32_t fourcc;
    uint32_t sdlFormat;
    uint32_t bytes;  // per screen pixel
};
constexpr Layout kLayouts[] = {
    {FOURCC_BGR4, SDL_PIXELFORMAT_XRGB8888, 4},  // blue, green, red, spare
    {FOURCC_RGB4, SDL_PIXELFORMAT_XBGR8888, 4},  // red, green, blue, spare
    {FOURCC_R565, SDL_PIXELFORMAT_RGB565, 2},
    {FOURCC_RGB3, SDL_PIXELFORMAT_RGB24, 3},
    {FOURCC_BGR3, SDL_PIXELFORMAT_BGR24, 3},
    {FOURCC_LUT8, SDL_PIXELFORMAT_XRGB8888, 1},  // converted through the palette
};

const Layout* layoutOf(uint32_t fourcc) {
    for (const Layout& l : kLayouts)
        if (l.fourcc == fourcc) return &l;
    return nullptr;
}

// A screen whose rows can be read: pixels, a size SDL takes and a pitch that holds a row.
bool readable(const SurfaceView& s, const Layout& l) {
    return s.pixels && s.width && s.height && s.width <= INT_MAX && s.height <= INT_MAX &&
           s.pitchBytes <= INT_MAX && uint64_t{s.width} * l.bytes <= s.pitchBytes;
}

bool sameScreen(const SurfaceView& a, const SurfaceView& b) {
    return a.pixels == b.pixels && a.width == b.width && a.height == b.height &&
           a.pitchBytes == b.pitchBytes && a.fourcc == b.fourcc;
}

ScreenArea intersect(const ScreenArea& a, const ScreenArea& b) {
    const ScreenArea out{std::max(a.left, b.left), std::max(a.top, b.top),
                         std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return out.empty() ? ScreenArea{} : out;
}

// Takes the 8-bit screen's colours (its palette, or grey levels for a screen without one);
// true when they differ from those of the last upload.
bool takePalette(PaletteState& p, const SurfaceView& s) {
    uint32_t colours[256];
    for (uint32_t i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | (s.palette ? s.palette[i] & 0xFFFFFFu : i * 0x010101u);
    if (p.known && std::memcmp(colours, p.indexed.rgba, sizeof colours) == 0) return false;
    std::memcpy(p.indexed.rgba, colours, sizeof colours);
    p.indexed.color = 1;
    p.known = true;
    return true;
}

}  // namespace

uint32_t textureFormatFor(uint32_t fourcc) {
    const Layout* l = layoutOf(fourcc);
    return l ? l->sdlFormat : 0;
}

ScreenTexture::ScreenTexture() : palette_(std::make_unique<PaletteState>()) {}

ScreenTexture::~ScreenTexture() {
    reset();
}

void ScreenTexture::reset() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    shown_ = {};
    showAll_ = true;
    palette_->known = false;
}

// Keeps the texture when it already has the screen's size and format, else makes a new one.
bool ScreenTexture::make(SDL_Renderer* renderer, const SurfaceView& screen, uint32_t format) {
    const int w = static_cast<int>(screen.width), h = static_cast<int>(screen.height);
    uint32_t has = 0;
    int hasW = 0, hasH = 0;
    if (texture_ && SDL_QueryTexture(texture_, &has, nullptr, &hasW, &hasH) == 0 && has == format &&
        hasW == w && hasH == h)
        return true;
    reset();
    texture_ = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, w, h);
    return texture_ != nullptr;
}

bool ScreenTexture::update(SDL_Renderer* renderer, const SurfaceView& screen,
                           const ScreenArea& changed) {
    const Layout* layout = layoutOf(screen.fourcc);
    if (!layout || !readable(screen, *layout)) {
        reset();
        return false;
    }
    if (!make(renderer, screen, layout->sdlFormat)) return false;
    bool all = showAll_ || !sameScreen(screen, shown_);
    if (layout->bytes == 1) all = takePalette(*palette_, screen) || all;
    shown_ = screen;
    shown_.palette = nullptr;  // the caller's copy: not ours to keep
    const ScreenArea whole{0, 0, static_cast<int32_t>(std::min<uint32_t>(screen.width, INT32_MAX)),
                           static_cast<int32_t>(std::min<uint32_t>(screen.height, INT32_MAX))};
    const ScreenArea area = intersect(all ? whole : changed, whole);
    if (area.empty()) return true;
    SCANOUT_BEGIN();
    const bool sent = layout->bytes == 1 ? sendThroughPalette(screen, area)
                                         : sendRows(screen, area, layout->bytes);
    SCANOUT_END();
    if (!sent) {
        showAll_ = true;  // what the texture holds is unknown now
        return false;
    }
    showAll_ = false;
    ++counts_.uploads;
    counts_.pixelsUploaded += static_cast<uint64_t>(area.right - area.left) *
                              static_cast<uint64_t>(area.bottom - area.top);
    counts_.lastUpload = area;
    return true;
}

// The area's rows straight from the screen: SDL copies them (converting only where the
// renderer's own texture format differs).
bool ScreenTexture::sendRows(const SurfaceView& screen, const ScreenArea& area, uint32_t bytes) {
    const SDL_Rect rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
    const uint8_t* first = screen.pixels + static_cast<uint64_t>(area.top) * screen.pitchBytes +
                           static_cast<uint64_t>(area.left) * bytes;
    return SDL_UpdateTexture(texture_, &rect, first, static_cast<int>(screen.pitchBytes)) == 0;
}

// The area's palette indices as colours, written by pixman straight into the locked texture.
bool ScreenTexture::sendThroughPalette(const SurfaceView& screen, const ScreenArea& area) {
    const int w = area.right - area.left, h = area.bottom - area.top;
    // pixman reads rows that start on 32-bit boundaries; other layouts are copied first.
    const uint8_t* rows = screen.pixels + static_cast<uint64_t>(area.top) * screen.pitchBytes;
    uint32_t stride = screen.pitchBytes;
    int sourceX = area.left;
    if (stride % 4 || reinterpret_cast<uintptr_t>(rows) % 4) {
        stride = (static_cast<uint32_t>(w) + 3) / 4 * 4;
        palette_->rows.resize(static_cast<size_t>(stride) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(palette_->rows.data() + static_cast<size_t>(y) * stride,
                        rows + static_cast<uint64_t>(y) * screen.pitchBytes + area.left,
                        static_cast<size_t>(w));
        rows = palette_->rows.data();
        sourceX = 0;
    }
    const SDL_Rect rect{area.left, area.top, w, h};
    void* out = nullptr;
    int outPitch = 0;
    if (SDL_LockTexture(texture_, &rect, &out, &outPitch) != 0) return false;
    PixmanImage source{pixman_image_create_bits(
        PIXMAN_c8, sourceX + w, h, reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(rows)),
        static_cast<int>(stride))};
    PixmanImage target{
        pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, static_cast<uint32_t*>(out), outPitch)};
    const bool ok = source.image && target.image;
    if (ok) {
        pixman_image_set_indexed(source.image, &palette_->indexed);
        pixman_image_composite32(PIXMAN_OP_SRC, source.image, nullptr, target.image, sourceX, 0, 0,
                                 0, 0, 0, w, h);
    }
    SDL_UnlockTexture(texture_);
    return ok;
}

}  // namespace platform::presenter
