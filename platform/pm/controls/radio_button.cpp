// Auto radio buttons: a click checks the button and unchecks the others of its group.
#include <cmath>

#include "checkable_button.h"
#include "internal/pm_colours.h"

namespace platform::pm {
namespace {

class RadioButton final : public CheckableButton {
  protected:
    void click(HWND hwnd) override {
        for (HWND other : groupOf(hwnd))
            if (other != hwnd && (styleOf(other) & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON)
                WinSendMsg(other, BM_SETCHECK, MPFROMLONG(0), nullptr);
        setChecked(hwnd, true);
    }

    // A round mark: rows of a circle, with a dot when checked.
    void paintMark(ScreenPainter& p, const RECTL& sq, bool on, bool enabled) override {
        LONG d = (sq.xRight - sq.xLeft) & ~1L;  // even, so the circle is centred on a pixel edge
        double r = d / 2.0;
        for (LONG row = 0; row < d; ++row) {
            double dy = row + 0.5 - r;
            auto half = static_cast<LONG>(std::sqrt(std::max(0.0, r * r - dy * dy)) + 0.5);
            LONG cx = sq.xLeft + d / 2;
            LONG y = sq.yBottom + row;
            p.fill({cx - half, y, cx + half, y + 1}, row < d / 2 ? kShadow : kLight);
            if (half > 1) p.fill({cx - half + 1, y, cx + half - 1, y + 1}, kField);
            if (on && std::abs(dy) < r / 2.2) {
                auto dot = static_cast<LONG>(std::sqrt(r * r / 4.8 - dy * dy) + 0.5);
                p.fill({cx - dot, y, cx + dot, y + 1}, enabled ? kDark : kDisabledText);
            }
        }
    }
};

}  // namespace

std::unique_ptr<Control> makeRadioButton(ULONG) {
    return std::make_unique<RadioButton>();
}

}  // namespace platform::pm
