// Static text: a label, left-aligned or centred, that takes no input. Its mnemonic (handled by
// the dialog) moves the focus to the next tab stop.
#include "control.h"
#include "control_drawing.h"
#include "internal/pm_colours.h"

namespace platform::pm {
namespace {

class StaticText final : public Control {
  public:
    explicit StaticText(ULONG style) : centred_(style & DT_CENTER) {}

    MRESULT message(HWND, ULONG, MPARAM, MPARAM, bool& handled) override {
        handled = false;
        return nullptr;
    }

    void paint(const ControlPaint& c) override {
        TextStyle t;
        {
            std::lock_guard guard(lock);
            t = text;
        }
        c.painter.fill(c.box, kFace);
        drawLabel(c.painter, c.box, c.text, t, centred_ ? Align::Centre : Align::Left,
                  c.enabled ? kText : kDisabledText);
    }

  private:
    const bool centred_;
};

}  // namespace

std::unique_ptr<Control> makeStaticText(ULONG style) {
    return std::make_unique<StaticText>(style);
}

}  // namespace platform::pm
