// The drawing helpers of PM's dialog controls: what each control paints its face with. Called
// from a control's paint, with the state lock held.
#pragma once

#include <platform/pm.h>

#include <cstdint>
#include <string>

#include "pm/screen_painter.h"

namespace platform::pm {

// The face and size a control draws its text in.
struct TextStyle {
    int pixels = 12;
    bool bold = false;
};

// A 3-D edge inside r: raised (light top-left) or sunken.
void drawBevel(ScreenPainter& p, const RECTL& r, bool raised);
// The focus mark: a dotted rectangle inside r.
void drawFocus(ScreenPainter& p, const RECTL& r);
// Where a label goes in its box.
enum class Align { Left, Centre, Right };
// Draws text with "~" mnemonic markers: the marked character underlined, the markers not shown
// (with mnemonics false, as it stands, as list items show it). The text shrinks (down to 8
// pixels) when it is wider than the box.
void drawLabel(ScreenPainter& p, const RECTL& box, const std::string& raw, TextStyle style,
               Align align, uint32_t rgb, bool mnemonics = true);

}  // namespace platform::pm
