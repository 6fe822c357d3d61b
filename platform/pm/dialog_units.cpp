// Dialog units from the dialog font's metrics, measured once.
#include "dialog_units.h"

#include "title_font.h"

namespace platform::pm {

DialogUnits dialogUnits() {
    static const DialogUnits units = [] {
        DialogUnits u;
        FontMetrics m = fontMetrics(kDialogFontPixels);
        if (m.height > 0 && m.averageWidth > 0) {
            u.averageWidth = m.averageWidth;
            u.height = m.height;
        }
        return u;
    }();
    return units;
}

}  // namespace platform::pm
