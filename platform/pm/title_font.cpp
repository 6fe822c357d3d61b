// FreeType rendering of PM's texts with DejaVu Sans (the fonts-dejavu-core package).
#include "title_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <mutex>

namespace platform::pm {
namespace {

// Turns a line of text into a coverage bitmap and measures a face at a pixel size. Both entry
// points take the lock of one process-wide font record, have ready() open and select the regular
// or bold face, and then set the size again, since the faces are shared between calls of different
// sizes. The lock stays held until the last glyph is read, because each load overwrites the face's
// single glyph slot.
constexpr const char* kFontPaths[2][2] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
     "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"},
};

struct Font {
    std::mutex lock;  // a FreeType face is used by one thread at a time
    FT_Library library = nullptr;
    FT_Face faces[2] = {nullptr, nullptr};  // regular, bold
    // Set before the first attempt, so a face that could not be opened is not looked for again on
    // later calls.
    bool tried[2] = {false, false};
    FT_Face face = nullptr;  // the face of the current call
};

Font& font() {
    // Allocated and never freed, so no destructor runs at exit while another thread may still be
    // drawing text.
    static Font* f = new Font;
    return *f;
}

// Opens the face on first use and makes it the current one; the font lock is held.
bool ready(Font& f, bool bold = false) {
    int which = bold ? 1 : 0;
    if (!f.tried[which]) {
        f.tried[which] = true;
        if (!f.library && FT_Init_FreeType(&f.library)) return false;
        // The paths are alternatives for the same face; the first one that opens is kept.
        for (const char* path : kFontPaths[which])
            if (FT_New_Face(f.library, path, 0, &f.faces[which]) == 0) break;
    }
    f.face = f.faces[which];
    return f.face != nullptr;
}

// Decodes UTF-8, but one malformed sequence makes the whole string Latin-1, dropping what was
// decoded so far. The bytes C3 A9 give 3 << 6 | 0x29 = 0xE9; a lone E9 announces two more bytes
// that are not there, falls back and gives 0xE9 as well.
std::vector<uint32_t> codePoints(const std::string& text) {
    std::vector<uint32_t> out;
    size_t i = 0;
    auto latin1 = [&] {
        out.clear();
        for (unsigned char c : text) out.push_back(c);
        return out;
    };
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The length test also keeps the continuation loop below inside the string.
        if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= text.size()))
            return latin1();
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) return latin1();
            cp = cp << 6 | (cc & 0x3F);
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

}  // namespace

FontMetrics fontMetrics(int pixelSize, bool bold) {
    FontMetrics m;
    Font& f = font();
    std::lock_guard guard(f.lock);
    if (!ready(f, bold) || FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixelSize))) return m;
    // FreeType gives these in 1/64 pixel, hence the shifts. The descender is negative below the
    // baseline, so subtracting it adds: 15 and -4 give 19.
    m.height = static_cast<int>((f.face->size->metrics.ascender >> 6) -
                                (f.face->size->metrics.descender >> 6));
    int total = 0;
    for (char c = 'A'; c <= 'Z'; ++c)
        for (char k : {c, static_cast<char>(c - 'A' + 'a')})
            if (FT_Load_Char(f.face, static_cast<FT_ULong>(k), FT_LOAD_DEFAULT) == 0)
                total += static_cast<int>(f.face->glyph->advance.x >> 6);
    // Adding half of 52 rounds to the nearest pixel: a total of 400 gives 426 / 52 = 8, where
    // plain division would give 7.
    m.averageWidth = (total + 26) / 52;
    return m;
}

TextBitmap renderText(const std::string& text, int pixelSize, bool bold) {
    TextBitmap out;
    Font& f = font();
    std::lock_guard guard(f.lock);
    if (!ready(f, bold) || text.empty()) return out;
    if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixelSize))) return out;
    int ascender = static_cast<int>(f.face->size->metrics.ascender >> 6);
    int descender = static_cast<int>(-(f.face->size->metrics.descender >> 6));
    std::vector<uint32_t> cps = codePoints(text);
    // First pass: the advance width.
    int width = 0;
    for (uint32_t cp : cps) {
        if (FT_Load_Char(f.face, cp, FT_LOAD_DEFAULT)) continue;
        width += static_cast<int>(f.face->glyph->advance.x >> 6);
    }
    // The two extra columns take ink that reaches past the last advance; whatever goes further is
    // clipped below.
    out.width = width + 2;
    out.height = ascender + descender;
    // Rounds up to a multiple of 4: a width of 21 gives 24, and 20 stays 20.
    out.stride = (out.width + 3) & ~3;
    if (out.width <= 0 || out.height <= 0) return TextBitmap{};
    out.coverage.assign(static_cast<size_t>(out.stride) * static_cast<size_t>(out.height), 0);
    int penX = 0;
    for (uint32_t cp : cps) {
        // Glyphs that fail to load are skipped without moving the pen, as in the first pass, which
        // gave them no width.
        if (FT_Load_Char(f.face, cp, FT_LOAD_RENDER)) continue;
        FT_GlyphSlot g = f.face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // The baseline lies ascender rows below the top. With an ascender of 15, a glyph whose top
        // is 11 above the baseline starts at row 4. bitmap_left can be negative, so x needs its
        // lower check too.
        int x0 = penX + g->bitmap_left, y0 = ascender - g->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
            int y = y0 + static_cast<int>(row);
            if (y < 0 || y >= out.height) continue;
            for (unsigned col = 0; col < bm.width; ++col) {
                int x = x0 + static_cast<int>(col);
                if (x < 0 || x >= out.width) continue;
                uint8_t v = bm.buffer[static_cast<long>(row) * bm.pitch + col];
                uint8_t& dst =
                    out.coverage[static_cast<size_t>(y) * static_cast<size_t>(out.stride) +
                                 static_cast<size_t>(x)];
                // Where neighbouring glyph boxes overlap, the stronger coverage wins, so the empty
                // margin of one does not erase the other's ink.
                dst = std::max(dst, v);
            }
        }
        penX += static_cast<int>(g->advance.x >> 6);
    }
    return out;
}

}  // namespace platform::pm
