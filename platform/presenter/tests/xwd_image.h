// Reads the image that `xwd` writes (X Window Dump): a big-endian header, the window's name,
// the colour map, then the pixels in the image's own byte order. Only true-colour images of
// 24 or 32 bits per pixel are taken, which is what an X server of depth 24 gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace presentertest {

struct XwdImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

// False (and why in *error) for a file it cannot read.
bool readXwd(const std::string& path, XwdImage* out, std::string* error);

}  // namespace presentertest
