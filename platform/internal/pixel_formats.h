// The pixel formats that screens and DIVE's blitter know, by their four-character codes.
#pragma once

#include <platform/fourcc.h>

#include <cstdint>

namespace platform {

// Bits per pixel of a screen or DIVE image format: 8, 16, 24 or 32; 0 for a code that no blit
// path handles ("R555", which only MGL's blits take, "LE12" or anything unknown).
constexpr uint32_t formatBits(FOURCC fourcc) {
    return fourcc == FOURCC_R555 ? 0 : fourccBits(fourcc);
}

}  // namespace platform
