// Writing an 8-bit RGB PNG file with libpng.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platformctl {

// Writes width x height pixels; row(y, out) fills 3 * width bytes (red, green, blue) of row y
// and returns false to give up. False (and why in *error) when the file cannot be written.
bool writePng(const std::string& path, uint32_t width, uint32_t height,
              const std::function<bool(uint32_t, uint8_t*)>& row, std::string* error);

}  // namespace platformctl
