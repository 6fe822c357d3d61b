// Drawing of PM's dialog controls: the shared pieces every control paints with (3-D edges, the
// focus mark, labels with their mnemonic underline).
#include "control_drawing.h"

#include <algorithm>

#include "internal/pm_colours.h"

namespace platform::pm {

// Builds the controls' edges, focus marks and labels from one-pixel fills and rendered text.
// Rectangles have y growing upwards, with the right and top edges exclusive, so the top row of
// pixels is yTop - 1. In a bevel the bottom and right edges are drawn last and own the corners
// they share with the other two.
void drawBevel(ScreenPainter& p, const RECTL& r, bool raised) {
    uint32_t topLeft = raised ? kLight : kShadow, bottomRight = raised ? kShadow : kLight;
    p.fill({r.xLeft, r.yTop - 1, r.xRight, r.yTop}, topLeft);
    p.fill({r.xLeft, r.yBottom, r.xLeft + 1, r.yTop}, topLeft);
    p.fill({r.xLeft, r.yBottom, r.xRight, r.yBottom + 1}, bottomRight);
    p.fill({r.xRight - 1, r.yBottom, r.xRight, r.yTop}, bottomRight);
}

void drawFocus(ScreenPainter& p, const RECTL& r) {
    // Steps of two leave every second pixel as it was, which makes the dots.
    for (LONG x = r.xLeft; x < r.xRight; x += 2) {
        p.fill({x, r.yBottom, x + 1, r.yBottom + 1}, kDark);
        p.fill({x, r.yTop - 1, x + 1, r.yTop}, kDark);
    }
    for (LONG y = r.yBottom; y < r.yTop; y += 2) {
        p.fill({r.xLeft, y, r.xLeft + 1, y + 1}, kDark);
        p.fill({r.xRight - 1, y, r.xRight, y + 1}, kDark);
    }
}

void drawLabel(ScreenPainter& p, const RECTL& box, const std::string& raw, TextStyle style,
               Align align, uint32_t rgb, bool mnemonics) {
    std::string shown;
    size_t marked = std::string::npos;
    for (size_t i = 0; i < raw.size(); ++i) {
        // Only the first "~" with a character after it is a marker; later ones and one at the very
        // end are drawn. "E~xit" becomes "Exit" with marked = 1.
        if (mnemonics && raw[i] == '~' && marked == std::string::npos && i + 1 < raw.size()) {
            marked = shown.size();
            continue;
        }
        shown += raw[i];
    }
    if (shown.empty()) return;
    LONG room = box.xRight - box.xLeft;
    TextBitmap bm = renderText(shown, style.pixels, style.bold);
    for (int px = style.pixels - 1; bm.width > room && px >= 8; --px) {
        // The size is stored because the underline below must be measured with the font finally
        // used.
        style.pixels = px;
        bm = renderText(shown, px, style.bold);
    }
    if (bm.width <= 0) return;
    LONG x = align == Align::Left    ? box.xLeft
             : align == Align::Right ? box.xRight - bm.width
                                     : box.xLeft + (room - bm.width) / 2;
    // Text still too wide at the smallest size starts at the left edge, so its beginning stays
    // visible under any alignment.
    x = std::max(x, box.xLeft);
    LONG boxH = box.yTop - box.yBottom;
    LONG top = box.yTop - (boxH - bm.height) / 2;
    p.textBitmap(box, x, top, bm, rgb);
    if (marked == std::string::npos) return;
    // Underline the marked character, one pixel below the baseline area.
    LONG from =
        marked ? renderText(shown.substr(0, marked), style.pixels, style.bold).width - 2 : 0;
    // The underline runs from the width of the text before the marked character to the width
    // including it: for "E~xit", from "E" to "Ex".
    LONG to = renderText(shown.substr(0, marked + 1), style.pixels, style.bold).width - 2;
    LONG lineY = top - bm.height + std::max<LONG>(2, bm.height / 6);
    // However narrow the character, the line is at least two pixels long.
    p.fill({x + from, lineY, x + std::max(to, from + 2), lineY + 1}, rgb);
}

}  // namespace platform::pm
