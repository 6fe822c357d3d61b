// Dialog units: a horizontal unit is a quarter of the dialog font's average character width, a
// vertical unit an eighth of its line height. Every dialog size and position becomes pixels here.
#pragma once

#include <platform/pm.h>

namespace platform::pm {

// The dialog font: DejaVu Sans at 12 pixels, the size of a 9-point face on a 96-dpi screen.
inline constexpr int kDialogFontPixels = 12;
inline int pixelsForPoints(int points) {
    return (points * 4 + 1) / 3;
}

struct DialogUnits {
    LONG averageWidth = 7;
    LONG height = 14;
    LONG x(LONG units) const { return (units * averageWidth + 2) / 4; }
    LONG y(LONG units) const { return (units * height + 4) / 8; }
};

// The units of the dialog font (fixed fallbacks when the font is missing).
DialogUnits dialogUnits();

}  // namespace platform::pm
