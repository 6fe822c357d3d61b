// Text for PM's own drawing (title bars, menus), rendered with FreeType from the DejaVu fonts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::pm {

// An 8-bit coverage bitmap of one line of text; rows top down, stride a multiple of 4.
struct TextBitmap {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> coverage;
};

// Renders text (UTF-8, or Latin-1 where it is not valid UTF-8) at the pixel size, in DejaVu
// Sans or DejaVu Sans Bold; an empty bitmap when there is no font.
TextBitmap renderText(const std::string& text, int pixelSize, bool bold = false);

// The face's line height (ascender + descender) and average character width (of the 52 Latin
// letters) at the pixel size; zeros when there is no font.
struct FontMetrics {
    int height = 0;
    int averageWidth = 0;
};
FontMetrics fontMetrics(int pixelSize, bool bold = false);

}  // namespace platform::pm
