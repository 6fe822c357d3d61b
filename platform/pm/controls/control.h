// The controls of PM's dialogs: one implementation per control type behind one small interface.
// PM paints them itself (with the state lock held) like frames; their procedure runs on the
// dialog's thread without that lock. Each control guards its own data with its own lock, which
// is never held while it calls PM.
#pragma once

#include <platform/pm.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "control_drawing.h"
#include "internal/pm_state.h"
#include "pm/screen_painter.h"

namespace platform::pm {

// What a control paints: its rectangle on the desktop and the state PM keeps for it.
struct ControlPaint {
    ScreenPainter& painter;
    RECTL box;  // desktop coordinates
    const std::string& text;
    ULONG style;
    bool enabled;
    bool focused;
};

// One key press or release as WM_CHAR carries it.
struct KeyStroke {
    bool down = false;
    bool repeat = false;  // the key was already down
    USHORT flags = 0;
    USHORT virtualKey = 0;
    char character = 0;  // from the scan code, also with Alt or Ctrl held
    static KeyStroke from(MPARAM mp1, MPARAM mp2);
};

class Control {
  public:
    virtual ~Control() = default;
    // The control's own handling of a message; handled = false leaves it to the common
    // handling (and an unhandled WM_CHAR to the dialog). Called without any lock held.
    virtual MRESULT message(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool& handled) = 0;
    // Draws the whole control; the state lock is held.
    virtual void paint(const ControlPaint& c) = 0;
    // A character that the control keeps for itself, so it is no mnemonic.
    virtual bool takesCharacter(char) const { return false; }

    void setTextStyle(TextStyle t) {
        std::lock_guard guard(lock);
        text = t;
    }

  protected:
    std::mutex lock;
    TextStyle text;
};

// Registers the control classes (WC_STATIC, WC_BUTTON, WC_LISTBOX, WC_COMBOBOX, WC_SPINBUTTON)
// with PM; idempotent.
void registerControlClasses();
// The control behind a window of a control class, or null.
std::shared_ptr<Control> controlOf(HWND hwnd);
// Paints a control window (from paintPmWindow); the state lock is held.
void paintControl(State& s, HWND hwnd, ScreenPainter& p);

// One factory per control type, each in a file of its own.
std::unique_ptr<Control> makeStaticText(ULONG style);
std::unique_ptr<Control> makePushButton(ULONG style);
std::unique_ptr<Control> makeRadioButton(ULONG style);
std::unique_ptr<Control> makeCheckBox(ULONG style);
std::unique_ptr<Control> makeListBox(ULONG style);
std::unique_ptr<Control> makeComboBox(ULONG style);
std::unique_ptr<Control> makeSpinButton(ULONG style);

// ---- What the controls share -------------------------------------------------------------------
// Sends the owner WM_CONTROL (id, code).
void notifyOwner(HWND hwnd, USHORT code);
// Posts the owner WM_COMMAND with the control's id.
void postCommand(HWND hwnd, bool pointer);
// Repaints the control at once.
void redraw(HWND hwnd);
// The control's style bits (without WS_VISIBLE).
ULONG styleOf(HWND hwnd);
// The sibling controls of the same group, in dialog order (radio buttons check within it).
std::vector<HWND> groupOf(HWND hwnd);
// The point of a pointer message in the control's coordinates.
POINTL pointOf(MPARAM mp1);
// The control's size.
struct ControlSize {
    LONG cx = 0, cy = 0;
};
ControlSize sizeOf(HWND hwnd);

// The mnemonic character of a label (lower case), 0 for none.
char mnemonicOf(const std::string& raw);

}  // namespace platform::pm
