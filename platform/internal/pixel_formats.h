// The pixel formats that screens, DIVE's blitter and MGL's blits know, by their four-character
// codes, and how each one is laid out for pixman.
#pragma once

#include <pixman.h>
#include <platform/fourcc.h>

#include <cstdint>

namespace platform {

// Bits per pixel of a screen or DIVE image format: 8, 16, 24 or 32; 0 for a code that no blit
// path handles ("R555", which only MGL's blits take, "LE12" or anything unknown).
constexpr uint32_t formatBits(FOURCC fourcc) {
    return fourcc == FOURCC_R555 ? 0 : fourccBits(fourcc);
}

// pixman's format for a code's bytes in memory order; 0 for a code with no whole-byte pixels.
// indexOnly reads "LUT8" as bare indices (copied, never looked up in colours).
pixman_format_code_t pixmanFormat(FOURCC fourcc, bool indexOnly = false);

// The format pairs one blit path converts between.
struct ConversionRules {
    bool takesR555;         // "R555" is a source and destination format
    bool coloursToIndices;  // colour sources may be written to a "LUT8" destination
};
// DIVE picks screen entries for colour sources; MGL copies indices only.
inline constexpr ConversionRules kDiveConversions{.takesR555 = false, .coloursToIndices = true};
inline constexpr ConversionRules kMglConversions{.takesR555 = true, .coloursToIndices = false};

bool canConvert(FOURCC source, FOURCC destination, const ConversionRules& rules);

}  // namespace platform
