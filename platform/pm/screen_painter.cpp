// pixman over the desktop surface. Formats follow the surface's FOURCC (bytes in memory order);
// on an 8-bit screen PM paints with the entries of the machine's system palette.
#include "screen_painter.h"

#include <platform/dive.h>
#include <platform/nearest_colour.h>

#include <algorithm>
#include <vector>

#include "internal/desktop_screen.h"
#include "internal/pixel_formats.h"
#include "internal/screen_palette.h"
#include "title_font.h"

namespace platform::pm {
namespace {

constexpr int kTextPixels = 12;

// The system palette as pixman reads and writes an 8-bit image: its colours, and for every
// 5:5:5 colour the nearest entry (what blended text edges become). Built once per process.
const pixman_indexed_t& systemColours() {
    static const pixman_indexed_t* colours = [] {
        auto* c = new pixman_indexed_t;  // never freed: painters may run during exit
        c->color = 1;
        for (int i = 0; i < 256; ++i) c->rgba[i] = 0xFF000000u | systemPalette()[i];
        fillNearestTable(systemPalette(), c->ent);
        return c;
    }();
    return *colours;
}

pixman_color_t colorOf(uint32_t rgb) {
    auto widen = [](uint32_t c) { return static_cast<uint16_t>((c & 0xFF) * 0x101); };
    return {widen(rgb >> 16), widen(rgb >> 8), widen(rgb), 0xFFFF};
}

}  // namespace

ScreenPainter::ScreenPainter(const Region& clip) {
    const ScreenSurface* s = desktopScreen();
    if (!s || !s->pixels) return;
    pixman_format_code_t format = pixmanFormat(s->fourcc);  // 0: not drawn
    if (!format || s->pitchBytes % 4) return;
    height_ = static_cast<LONG>(s->height);
    image_ = pixman_image_create_bits(
        format, static_cast<int>(s->width), static_cast<int>(s->height),
        reinterpret_cast<uint32_t*>(s->pixels), static_cast<int>(s->pitchBytes));
    if (!image_) return;
    if (format == PIXMAN_c8) {
        indexed_ = true;
        pixman_image_set_indexed(image_, &systemColours());
    }
    clip_ = clip.flipped(height_);
    clip_.intersect(Region(0, 0, static_cast<LONG>(s->width), height_));
    pixman_image_set_clip_region32(image_, clip_.raw());
}

ScreenPainter::~ScreenPainter() {
    if (image_) pixman_image_unref(image_);
    markScreenChanged(drawn_);  // nothing when nothing was drawn
}

pixman_box32_t ScreenPainter::toScreen(const RECTL& r) const {
    return {r.xLeft, height_ - r.yTop, r.xRight, height_ - r.yBottom};
}

void ScreenPainter::fill(const RECTL& r, uint32_t rgb) {
    if (!image_ || r.xRight <= r.xLeft || r.yTop <= r.yBottom) return;
    Region area = Region(r).flipped(height_);
    area.intersect(clip_);
    if (area.empty()) return;
    std::vector<pixman_box32_t> boxes;
    for (const RECTL& b : area.rects()) boxes.push_back({b.xLeft, b.yBottom, b.xRight, b.yTop});
    if (indexed_) {
        // The exact nearest entry: PM's own colours are entries of the palette.
        const uint8_t index = nearestEntry(systemPalette(), rgb);
        for (const pixman_box32_t& b : boxes)
            pixman_fill(pixman_image_get_data(image_), pixman_image_get_stride(image_) / 4, 8, b.x1,
                        b.y1, b.x2 - b.x1, b.y2 - b.y1, index);
    } else {
        pixman_color_t color = colorOf(rgb);
        pixman_image_fill_boxes(PIXMAN_OP_SRC, image_, &color, static_cast<int>(boxes.size()),
                                boxes.data());
    }
    const RECTL b = area.box();  // screen rows: yBottom is the top one
    drawn_ = unite(drawn_, {b.xLeft, b.yBottom, b.xRight, b.yTop});
}

void ScreenPainter::outline(const RECTL& r, uint32_t rgb, LONG t) {
    fill({r.xLeft, r.yBottom, r.xRight, r.yBottom + t}, rgb);
    fill({r.xLeft, r.yTop - t, r.xRight, r.yTop}, rgb);
    fill({r.xLeft, r.yBottom, r.xLeft + t, r.yTop}, rgb);
    fill({r.xRight - t, r.yBottom, r.xRight, r.yTop}, rgb);
}

void ScreenPainter::text(const RECTL& box, const std::string& s, uint32_t rgb, bool centred) {
    if (!image_ || s.empty()) return;
    TextBitmap bm = renderText(s, kTextPixels);
    if (bm.width <= 0) return;
    LONG boxW = box.xRight - box.xLeft, boxH = box.yTop - box.yBottom;
    LONG x = centred ? box.xLeft + (boxW - bm.width) / 2 : box.xLeft + 4;
    textBitmap(box, std::max(x, box.xLeft), box.yTop - (boxH - bm.height) / 2, bm, rgb);
}

void ScreenPainter::textBitmap(const RECTL& box, LONG x, LONG topY, const TextBitmap& bm,
                               uint32_t rgb) {
    if (!image_ || bm.width <= 0) return;
    pixman_image_t* mask = pixman_image_create_bits(
        PIXMAN_a8, bm.width, bm.height,
        reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(bm.coverage.data())), bm.stride);
    pixman_color_t color = colorOf(rgb);
    pixman_image_t* src = pixman_image_create_solid_fill(&color);
    if (mask && src) {
        // Clip the text to its box as well.
        Region clip = Region(box).flipped(height_);
        clip.intersect(clip_);
        pixman_image_set_clip_region32(image_, clip.raw());
        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, image_, 0, 0, 0, 0, x, height_ - topY,
                                 bm.width, bm.height);
        pixman_image_set_clip_region32(image_, clip_.raw());
        clip.intersect(Region(x, height_ - topY, x + bm.width, height_ - topY + bm.height));
        const RECTL b = clip.box();
        drawn_ = unite(drawn_, {b.xLeft, b.yBottom, b.xRight, b.yTop});
    }
    if (mask) pixman_image_unref(mask);
    if (src) pixman_image_unref(src);
}

}  // namespace platform::pm
