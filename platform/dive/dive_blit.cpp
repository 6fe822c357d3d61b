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

}  // namespace

bool canConvert(FOURCC source, FOURCC destination) {
    return platform::canConvert(source, destination, kDiveConversions);
}

APIRET blit(const Image& image, const Placement& placement, const pixman_indexed_t& palette,
            const Surface& surface, std::vector<uint8_t>& scratch, ScreenArea* written) {
    if (written) *written = {};
    const SETUP_BLITTER& s = *placement.setup;
    if (image.fourcc != s.fccSrcColorFormat) return ERROR_INVALID_PARAMETER;
    if (!canConvert(image.fourcc, surface.fourcc)) return ERROR_NOT_SUPPORTED;
    // An index screen takes a "LUT8" source's indices (translated when asked); any other source
    // needs the screen's colours to pick entries from.
    const bool indexOnly = surface.fourcc == FOURCC_LUT8 && image.fourcc == FOURCC_LUT8;
    if (surface.fourcc == FOURCC_LUT8 && !indexOnly && !surface.colours.indexed)
        return ERROR_NOT_SUPPORTED;
    const uint64_t srcX = s.ulSrcPosX, srcY = s.ulSrcPosY;
    const uint64_t srcW = s.ulSrcWidth, srcH = s.ulSrcHeight;
    if (srcW == 0 || srcH == 0 || srcX + srcW > image.width || srcY + srcH > image.height ||
        image.width > kMaxBlitSide)
        return ERROR_INVALID_PARAMETER;
    const uint32_t bytesPerPixel = formatBits(image.fourcc) / 8;
    if (image.lineBytes < image.width * bytesPerPixel) return ERROR_INVALID_PARAMETER;
    const int64_t dstW = s.ulDstWidth, dstH = s.ulDstHeight;
    if (dstW > kMaxBlitSide || dstH > kMaxBlitSide) return ERROR_INVALID_PARAMETER;
    if (dstW == 0 || dstH == 0) return NO_ERROR;

    // The destination rectangle on the surface, rows counted down from the top.
    const int64_t screenX = s.lScreenPosX, screenY = s.lScreenPosY;
    const int64_t left = screenX + s.lDstPosX;
    const int64_t top = static_cast<int64_t>(surface.height) - (screenY + s.lDstPosY + dstH);
    const int64_t clipX1 = std::max<int64_t>(left, 0);
    const int64_t clipY1 = std::max<int64_t>(top, 0);
    const int64_t clipX2 = std::min<int64_t>(left + dstW, surface.width);
    const int64_t clipY2 = std::min<int64_t>(top + dstH, surface.height);
    if (clipX1 >= clipX2 || clipY1 >= clipY2) return NO_ERROR;

    // Visible rectangles, from window coordinates (y upwards) to surface rows, clipped.
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(placement.visibleCount);
    for (uint32_t i = 0; i < placement.visibleCount; ++i) {
        const RECTL& r = placement.visible[i];
        const int64_t x1 = std::max(screenX + r.xLeft, clipX1);
        const int64_t x2 = std::min(screenX + r.xRight, clipX2);
        const int64_t y1 =
            std::max(static_cast<int64_t>(surface.height) - (screenY + r.yTop), clipY1);
        const int64_t y2 =
            std::min(static_cast<int64_t>(surface.height) - (screenY + r.yBottom), clipY2);
        if (x1 >= x2 || y1 >= y2) continue;
        boxes.push_back({static_cast<int32_t>(x1), static_cast<int32_t>(y1),
                         static_cast<int32_t>(x2), static_cast<int32_t>(y2)});
    }
    if (boxes.empty()) return NO_ERROR;
    Region clip(boxes.data(), static_cast<int>(boxes.size()));

    // The source: pixman wants rows on 32-bit boundaries; other layouts are copied first, and so
    // are indices that become other entries of the screen.
    const uint8_t* bits = image.pixels;
    uint32_t stride = image.lineBytes;
    uint32_t baseX = static_cast<uint32_t>(srcX);
    const uint8_t* translate = indexOnly ? surface.colours.fromSource : nullptr;
    if (stride % 4 || reinterpret_cast<uintptr_t>(bits) % 4 || translate) {
        const size_t rowBytes = srcW * bytesPerPixel;
        stride = static_cast<uint32_t>((rowBytes + 3) / 4 * 4);
        scratch.resize(static_cast<size_t>(stride) * srcH);
        for (uint64_t row = 0; row < srcH; ++row) {
            uint8_t* out = scratch.data() + row * stride;
            const uint8_t* in =
                image.pixels + (srcY + row) * image.lineBytes + srcX * bytesPerPixel;
            if (translate)
                for (size_t i = 0; i < rowBytes; ++i) out[i] = translate[in[i]];
            else
                std::memcpy(out, in, rowBytes);
        }
        bits = scratch.data();
        baseX = 0;
    } else {
        bits += srcY * stride;
    }
    // The pixman image covers exactly the source rectangle's rows and the columns up to its right
    // edge, so no sample can reach outside it.
    PixmanImage source{pixman_image_create_bits(
        pixmanFormat(image.fourcc, indexOnly), static_cast<int>(baseX + srcW),
        static_cast<int>(srcH), reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(bits)),
        static_cast<int>(stride))};
    PixmanImage target{pixman_image_create_bits(
        pixmanFormat(surface.fourcc, indexOnly), static_cast<int>(surface.width),
        static_cast<int>(surface.height), reinterpret_cast<uint32_t*>(surface.pixels),
        static_cast<int>(surface.pitchBytes))};
    if (!source.image || !target.image) return ERROR_NOT_ENOUGH_MEMORY;
    if (image.fourcc == FOURCC_LUT8 && !indexOnly) pixman_image_set_indexed(source.image, &palette);
    if (surface.fourcc == FOURCC_LUT8 && !indexOnly)
        pixman_image_set_indexed(target.image, surface.colours.indexed);
    pixman_image_set_clip_region32(target.image, &clip.region);

    const pixman_box32_t* extents = pixman_region32_extents(&clip.region);
    const int32_t width = extents->x2 - extents->x1;
    const int32_t height = extents->y2 - extents->y1;
    if (written) *written = {extents->x1, extents->y1, extents->x2, extents->y2};
    const bool invert = s.fInvert != 0;
    if (srcW == static_cast<uint64_t>(dstW) && srcH == static_cast<uint64_t>(dstH) && !invert) {
        pixman_image_composite32(PIXMAN_OP_SRC, source.image, nullptr, target.image,
                                 static_cast<int32_t>(baseX + (extents->x1 - left)),
                                 static_cast<int32_t>(extents->y1 - top), 0, 0, extents->x1,
                                 extents->y1, width, height);
        return NO_ERROR;
    }
    // Destination pixel (left + i, top + j) samples the source at
    // (baseX + (i + 0.5) * srcW / dstW, (j + 0.5) * srcH / dstH), or from the bottom when inverted.
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    transform.matrix[0][0] = toFixed(static_cast<double>(srcW) / static_cast<double>(dstW));
    transform.matrix[0][2] = pixman_int_to_fixed(static_cast<int>(baseX));
    const pixman_fixed_t yScale = toFixed(static_cast<double>(srcH) / static_cast<double>(dstH));
    transform.matrix[1][1] = invert ? -yScale : yScale;
    transform.matrix[1][2] = invert ? pixman_int_to_fixed(static_cast<int>(srcH)) : 0;
    pixman_image_set_transform(source.image, &transform);
    pixman_image_set_filter(source.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_repeat(source.image, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, source.image, nullptr, target.image,
                             static_cast<int32_t>(extents->x1 - left),
                             static_cast<int32_t>(extents->y1 - top), 0, 0, extents->x1,
                             extents->y1, width, height);
    return NO_ERROR;
}

}  // namespace platform::dive
