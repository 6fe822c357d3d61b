// The formats' pixman layouts and which pairs a blit path converts.
#include "internal/pixel_formats.h"

#include <bit>

namespace platform {

static_assert(std::endian::native == std::endian::little,
              "the formats below name pixman's little-endian layouts");

pixman_format_code_t pixmanFormat(FOURCC fourcc, bool indexOnly) {
    switch (fourcc) {
        case FOURCC_LUT8:
            return indexOnly ? PIXMAN_a8 : PIXMAN_c8;
        case FOURCC_R555:
            return PIXMAN_x1r5g5b5;
        case FOURCC_R565:
            return PIXMAN_r5g6b5;
        case FOURCC_BGR3:
            return PIXMAN_r8g8b8;  // bytes blue, green, red
        case FOURCC_RGB3:
            return PIXMAN_b8g8r8;  // bytes red, green, blue
        case FOURCC_BGR4:
            return PIXMAN_x8r8g8b8;
        case FOURCC_RGB4:
            return PIXMAN_x8b8g8r8;  // bytes red, green, blue, spare
        default:
            return static_cast<pixman_format_code_t>(0);
    }
}

bool canConvert(FOURCC source, FOURCC destination, const ConversionRules& rules) {
    const auto bits = rules.takesR555 ? fourccBits : formatBits;
    if (!bits(source) || !bits(destination)) return false;
    return rules.coloursToIndices || destination != FOURCC_LUT8 || source == FOURCC_LUT8;
}

}  // namespace platform
