// What radio buttons and check boxes share: a mark beside the label, checked with a pointer
// click, Space, a mnemonic or BM_CLICK, each of which tells the owner BN_CLICKED; BM_SETCHECK
// and BM_QUERYCHECK. The two differ in what a click does to the mark and how the mark looks.
#pragma once

#include "control.h"

namespace platform::pm {

class CheckableButton : public Control {
  public:
    MRESULT message(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool& handled) override;
    void paint(const ControlPaint& c) override;

  protected:
    // A click: sets the marks (the control's own lock is not held).
    virtual void click(HWND hwnd) = 0;
    // Draws the mark in its square.
    virtual void paintMark(ScreenPainter& p, const RECTL& square, bool checked, bool enabled) = 0;
    // Sets the check and repaints; returns the previous state.
    bool setChecked(HWND hwnd, bool on);
    bool checked();

  private:
    bool checked_ = false;
};

}  // namespace platform::pm
