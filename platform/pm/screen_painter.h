// Drawing on the desktop surface with pixman, in PM desktop coordinates, clipped to a region.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <string>

#include "internal/region.h"
#include "internal/screen_changes.h"
#include "title_font.h"

namespace platform::pm {

class ScreenPainter {
  public:
    // clip: desktop coordinates. Nothing is drawn when the screen has a format PM cannot draw.
    // On an 8-bit screen each colour is drawn as the nearest entry of the system palette.
    explicit ScreenPainter(const Region& clip);
    ~ScreenPainter();
    ScreenPainter(const ScreenPainter&) = delete;
    ScreenPainter& operator=(const ScreenPainter&) = delete;

    bool ok() const { return image_ != nullptr; }
    void fill(const RECTL& r, uint32_t rgb);
    // A rectangle's outline, thickness pixels wide, inside r.
    void outline(const RECTL& r, uint32_t rgb, LONG thickness = 1);
    // Text centred vertically in box; left-aligned with a margin, or centred.
    void text(const RECTL& box, const std::string& s, uint32_t rgb, bool centred);
    // A rendered text whose top-left pixel lands at (x, topY), kept inside box.
    void textBitmap(const RECTL& box, LONG x, LONG topY, const TextBitmap& bm, uint32_t rgb);

  private:
    pixman_box32_t toScreen(const RECTL& r) const;
    pixman_image_t* image_ = nullptr;
    bool indexed_ = false;  // an 8-bit screen: colours become entries of the system palette
    Region clip_;           // screen coordinates
    LONG height_ = 0;
    ScreenArea drawn_;  // every pixel drawn so far, shown again when the painter goes
};

}  // namespace platform::pm
