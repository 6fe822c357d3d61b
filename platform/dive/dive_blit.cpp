// DIVE's blitter on pixman: the source rectangle becomes a pixman image (with a nearest-
// neighbour transform when it is scaled or inverted), the visible rectangles become the
// destination's clip region, and one SRC composite does the conversion.
#include "dive_blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "internal/pixel_formats.h"
#include "internal/pixman_image.h"

namespace platform::dive {
namespace {

struct Region {
    pixman_region32_t region;
    Region(const pixman_box32_t* boxes, int count) {
        pixman_region32_init_rects(&region, boxes, count);
    }
    ~Region() { pixman_region32_fini(&region); }
};

pixman_fixed_t toFixed(double value) {
    return static_cast<pixman_fixed_t>(std::lround(value * 65536.0));
}

// A blit's set-up, checked against the image and the surface.
struct Request {
    uint64_t srcX, srcY, srcW, srcH;  // the source rectangle, inside the image
    int64_t dstW, dstH;               // the destination rectangle's size
    uint32_t bytesPerPixel;           // the image's
    bool indexOnly;                   // "LUT8" onto "LUT8": indices are copied (or translated)
    bool invert;                      // the image upside down
};

APIRET check(const Image& image, const SETUP_BLITTER& s, const Surface& surface, Request& r) {
    if (image.fourcc != s.fccSrcColorFormat) return ERROR_INVALID_PARAMETER;
    if (!canConvert(image.fourcc, surface.fourcc)) return ERROR_NOT_SUPPORTED;
    // An index screen takes a "LUT8" source's indices (translated when asked); any other source
    // needs the screen's colours to pick entries from.
    r.indexOnly = surface.fourcc == FOURCC_LUT8 && image.fourcc == FOURCC_LUT8;
    if (surface.fourcc == FOURCC_LUT8 && !r.indexOnly && !surface.colours.indexed)
        return ERROR_NOT_SUPPORTED;
    r.srcX = s.ulSrcPosX, r.srcY = s.ulSrcPosY;
    r.srcW = s.ulSrcWidth, r.srcH = s.ulSrcHeight;
    if (r.srcW == 0 || r.srcH == 0 || r.srcX + r.srcW > image.width ||
        r.srcY + r.srcH > image.height || image.width > kMaxBlitSide)
        return ERROR_INVALID_PARAMETER;
    r.bytesPerPixel = formatBits(image.fourcc) / 8;
    if (image.lineBytes < image.width * r.bytesPerPixel) return ERROR_INVALID_PARAMETER;
    r.dstW = s.ulDstWidth, r.dstH = s.ulDstHeight;
    if (r.dstW > kMaxBlitSide || r.dstH > kMaxBlitSide) return ERROR_INVALID_PARAMETER;
    r.invert = s.fInvert != 0;
    return NO_ERROR;
}

// The destination rectangle on the surface, rows counted down from the top, and the visible
// parts of it: none when nothing shows.
struct Destination {
    int64_t left = 0, top = 0;
    std::vector<pixman_box32_t> boxes;
};

Destination clip(const Placement& placement, const Surface& surface, const Request& r) {
    const SETUP_BLITTER& s = *placement.setup;
    Destination d;
    const int64_t screenX = s.lScreenPosX, screenY = s.lScreenPosY;
    const int64_t height = surface.height;
    d.left = screenX + s.lDstPosX;
    d.top = height - (screenY + s.lDstPosY + r.dstH);
    const int64_t clipX1 = std::max<int64_t>(d.left, 0);
    const int64_t clipY1 = std::max<int64_t>(d.top, 0);
    const int64_t clipX2 = std::min<int64_t>(d.left + r.dstW, surface.width);
    const int64_t clipY2 = std::min<int64_t>(d.top + r.dstH, height);
    if (clipX1 >= clipX2 || clipY1 >= clipY2) return d;

    // Visible rectangles, from window coordinates (y upwards) to surface rows, clipped.
    d.boxes.reserve(placement.visibleCount);
    for (uint32_t i = 0; i < placement.visibleCount; ++i) {
        const RECTL& v = placement.visible[i];
        const int64_t x1 = std::max(screenX + v.xLeft, clipX1);
        const int64_t x2 = std::min(screenX + v.xRight, clipX2);
        const int64_t y1 = std::max(height - (screenY + v.yTop), clipY1);
        const int64_t y2 = std::min(height - (screenY + v.yBottom), clipY2);
        if (x1 >= x2 || y1 >= y2) continue;
        d.boxes.push_back({static_cast<int32_t>(x1), static_cast<int32_t>(y1),
                           static_cast<int32_t>(x2), static_cast<int32_t>(y2)});
    }
    return d;
}

// The source's rows as pixman reads them: first pixel of the source rectangle's top row at
// column baseX of bits.
struct SourceBits {
    const uint8_t* bits;
    uint32_t stride;
    uint32_t baseX;
};

// pixman wants rows on 32-bit boundaries; other layouts are copied into scratch first, and so
// are indices that become other entries of the screen.
SourceBits align(const Image& image, const Surface& surface, const Request& r,
                 std::vector<uint8_t>& scratch) {
    const uint8_t* translate = r.indexOnly ? surface.colours.fromSource : nullptr;
    if (image.lineBytes % 4 == 0 && reinterpret_cast<uintptr_t>(image.pixels) % 4 == 0 &&
        !translate)
        return {image.pixels + r.srcY * image.lineBytes, image.lineBytes,
                static_cast<uint32_t>(r.srcX)};
    const size_t rowBytes = r.srcW * r.bytesPerPixel;
    const uint32_t stride = static_cast<uint32_t>((rowBytes + 3) / 4 * 4);
    scratch.resize(static_cast<size_t>(stride) * r.srcH);
    for (uint64_t row = 0; row < r.srcH; ++row) {
        uint8_t* out = scratch.data() + row * stride;
        const uint8_t* in =
            image.pixels + (r.srcY + row) * image.lineBytes + r.srcX * r.bytesPerPixel;
        if (translate)
            for (size_t i = 0; i < rowBytes; ++i) out[i] = translate[in[i]];
        else
            std::memcpy(out, in, rowBytes);
    }
    return {scratch.data(), stride, 0};
}

// Destination pixel (left + i, top + j) samples the source at
// (baseX + (i + 0.5) * srcW / dstW, (j + 0.5) * srcH / dstH), or from the bottom when inverted.
void scaleSource(pixman_image_t* source, const Request& r, uint32_t baseX) {
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    transform.matrix[0][0] = toFixed(static_cast<double>(r.srcW) / static_cast<double>(r.dstW));
    transform.matrix[0][2] = pixman_int_to_fixed(static_cast<int>(baseX));
    const pixman_fixed_t yScale =
        toFixed(static_cast<double>(r.srcH) / static_cast<double>(r.dstH));
    transform.matrix[1][1] = r.invert ? -yScale : yScale;
    transform.matrix[1][2] = r.invert ? pixman_int_to_fixed(static_cast<int>(r.srcH)) : 0;
    pixman_image_set_transform(source, &transform);
    pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
}

// One SRC composite from the source onto the surface's visible parts of the destination.
APIRET compose(const Image& image, const pixman_indexed_t& palette, const Surface& surface,
               const Request& r, const SourceBits& from, const Destination& to,
               ScreenArea* written) {
    Region visible(to.boxes.data(), static_cast<int>(to.boxes.size()));
    // The pixman image covers exactly the source rectangle's rows and the columns up to its right
    // edge, so no sample can reach outside it.
    PixmanImage source{pixman_image_create_bits(
        pixmanFormat(image.fourcc, r.indexOnly), static_cast<int>(from.baseX + r.srcW),
        static_cast<int>(r.srcH), reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(from.bits)),
        static_cast<int>(from.stride))};
    PixmanImage target{pixman_image_create_bits(
        pixmanFormat(surface.fourcc, r.indexOnly), static_cast<int>(surface.width),
        static_cast<int>(surface.height), reinterpret_cast<uint32_t*>(surface.pixels),
        static_cast<int>(surface.pitchBytes))};
    if (!source.image || !target.image) return ERROR_NOT_ENOUGH_MEMORY;
    if (image.fourcc == FOURCC_LUT8 && !r.indexOnly)
        pixman_image_set_indexed(source.image, &palette);
    if (surface.fourcc == FOURCC_LUT8 && !r.indexOnly)
        pixman_image_set_indexed(target.image, surface.colours.indexed);
    pixman_image_set_clip_region32(target.image, &visible.region);

    const pixman_box32_t* extents = pixman_region32_extents(&visible.region);
    if (written) *written = {extents->x1, extents->y1, extents->x2, extents->y2};
    // An unscaled source starts at its own column baseX; a scaled one's transform holds it.
    const bool unscaled = r.srcW == static_cast<uint64_t>(r.dstW) &&
                          r.srcH == static_cast<uint64_t>(r.dstH) && !r.invert;
    if (!unscaled) scaleSource(source.image, r, from.baseX);
    const int64_t sourceX = (unscaled ? from.baseX : 0) + (extents->x1 - to.left);
    pixman_image_composite32(PIXMAN_OP_SRC, source.image, nullptr, target.image,
                             static_cast<int32_t>(sourceX),
                             static_cast<int32_t>(extents->y1 - to.top), 0, 0, extents->x1,
                             extents->y1, extents->x2 - extents->x1, extents->y2 - extents->y1);
    return NO_ERROR;
}

}  // namespace

bool canConvert(FOURCC source, FOURCC destination) {
    return platform::canConvert(source, destination, kDiveConversions);
}

APIRET blit(const Image& image, const Placement& placement, const pixman_indexed_t& palette,
            const Surface& surface, std::vector<uint8_t>& scratch, ScreenArea* written) {
    if (written) *written = {};
    Request r;
    if (const APIRET rc = check(image, *placement.setup, surface, r); rc != NO_ERROR) return rc;
    if (r.dstW == 0 || r.dstH == 0) return NO_ERROR;
    const Destination to = clip(placement, surface, r);
    if (to.boxes.empty()) return NO_ERROR;
    const SourceBits from = align(image, surface, r, scratch);
    return compose(image, palette, surface, r, from, to, written);
}

}  // namespace platform::dive
