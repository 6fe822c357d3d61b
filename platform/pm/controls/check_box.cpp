// Auto check boxes: a click toggles the check.
#include "checkable_button.h"
#include "control_drawing.h"
#include "internal/pm_colours.h"

namespace platform::pm {
namespace {

class CheckBox final : public CheckableButton {
  protected:
    void click(HWND hwnd) override { setChecked(hwnd, !checked()); }

    // A square box with a tick when checked.
    void paintMark(ScreenPainter& p, const RECTL& sq, bool on, bool enabled) override {
        p.fill(sq, kField);
        drawBevel(p, sq, false);
        if (!on) return;
        uint32_t ink = enabled ? kDark : kDisabledText;
        LONG side = sq.xRight - sq.xLeft;
        // The tick: a short stroke down to the right, then a long one up to the right.
        for (LONG i = 0; i < side - 5; ++i) {
            LONG x = sq.xLeft + 3 + i;
            LONG y = i < (side - 5) / 3 ? sq.yBottom + side / 2 - i
                                        : sq.yBottom + 3 + (i - (side - 5) / 3);
            p.fill({x, y - 1, x + 1, y + 1}, ink);
        }
    }
};

}  // namespace

std::unique_ptr<Control> makeCheckBox(ULONG) {
    return std::make_unique<CheckBox>();
}

}  // namespace platform::pm
