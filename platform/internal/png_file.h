// 8-bit RGB PNG images with libpng: encoded into memory (what the presenter offers the host's
// clipboard) or written to a file (platformctl's screenshots and clipboard saves).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::png {

// Fills 3 * width bytes (red, green, blue) of row y; false gives up.
using RowSource = std::function<bool(uint32_t y, uint8_t* out)>;

// Encodes width x height pixels; false (and why in *error) when a row cannot be read or
// libpng fails.
bool encodePng(uint32_t width, uint32_t height, const RowSource& row, std::vector<uint8_t>* out,
               std::string* error);

// The same into a file, through a temporary file renamed into place, so a failed write never
// leaves half a PNG behind.
bool writePng(const std::string& path, uint32_t width, uint32_t height, const RowSource& row,
              std::string* error);

}  // namespace platform::png
