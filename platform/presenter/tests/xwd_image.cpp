// The X Window Dump reader of xwd_image.h.
#include "xwd_image.h"

#include <fstream>
#include <iterator>

namespace presentertest {
namespace {

// Turns a dump held in memory into 0xRRGGBB pixels. The header words are decoded as big-endian and
// checked against the file's size, then each pixel is assembled in the byte order the header names
// and split into channels by its colour masks.
uint32_t bigEndian(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Counts the zero bits below the mask, so 0x00FF00 gives 8. A zero mask gives 0; without that test
// the loop would never end.
int shiftOf(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

}  // namespace

bool readXwd(const std::string& path, XwdImage* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    constexpr size_t kHeaderWords = 25;
    if (file.size() < kHeaderWords * 4) return *error = "too short for a header", false;
    uint32_t h[kHeaderWords];
    for (size_t i = 0; i < kHeaderWords; ++i) h[i] = bigEndian(&file[4 * i]);
    const uint32_t headerSize = h[0], version = h[1], format = h[2], width = h[4], height = h[5];
    const uint32_t byteOrder = h[7], bitsPerPixel = h[11], bytesPerLine = h[12];
    const uint32_t redMask = h[14], greenMask = h[15], blueMask = h[16], colours = h[19];
    if (version != 7 || format != 2) return *error = "not a version 7 ZPixmap dump", false;
    if (bitsPerPixel != 32 && bitsPerPixel != 24) return *error = "not 24 or 32 bits", false;
    // The pixels follow the header and a colour map of 12 bytes per entry.
    const uint64_t start = uint64_t{headerSize} + uint64_t{colours} * 12;
    if (start + uint64_t{bytesPerLine} * height > file.size() ||
        uint64_t{width} * bitsPerPixel / 8 > bytesPerLine)
        return *error = "pixels cut short", false;
    // Nothing is written to *out before the checks above have passed, so a refused file leaves it
    // as it was.
    out->width = width;
    out->height = height;
    out->pixels.assign(size_t(width) * height, 0);
    const size_t bytes = bitsPerPixel / 8;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = &file[start + uint64_t{bytesPerLine} * y];
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + bytes * x;
            uint32_t v = 0;
            // Byte order 0 puts the lowest byte first: 33 22 11 00 becomes 0x00112233.
            for (size_t b = 0; b < bytes; ++b)
                v |= uint32_t{p[b]} << (byteOrder == 0 ? 8 * b : 8 * (bytes - 1 - b));
            auto channel = [v](uint32_t mask) { return (v & mask) >> shiftOf(mask); };
            out->pixels[size_t(y) * width + x] =
                channel(redMask) << 16 | channel(greenMask) << 8 | channel(blueMask);
        }
    }
    return true;
}

}  // namespace presentertest
