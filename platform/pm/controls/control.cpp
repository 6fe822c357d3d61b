// The common part of every control: the shared window procedure that creates the control's
// implementation, gives it its messages, takes the focus on a click, repaints on focus and
// enable changes and passes unhandled keys to the dialog; and the registry of controls by window.
#include "control.h"

#include <map>

#include "internal/pm_layout.h"

namespace platform::pm {
namespace {

struct Controls {
    std::mutex lock;
    std::map<HWND, std::shared_ptr<Control>> byWindow;
};
Controls& controls() {
    static auto* c = new Controls;
    return *c;
}

std::unique_ptr<Control> makeControl(const std::string& cls, ULONG style) {
    if (cls == WC_STATIC) return makeStaticText(style);
    if (cls == WC_LISTBOX) return makeListBox(style);
    if (cls == WC_COMBOBOX) return makeComboBox(style);
    if (cls == WC_SPINBUTTON) return makeSpinButton(style);
    if (cls != WC_BUTTON) return nullptr;
    switch (style & BS_PRIMARYSTYLES) {
        case BS_AUTORADIOBUTTON:
        case BS_RADIOBUTTON:
            return makeRadioButton(style);
        case BS_AUTOCHECKBOX:
        case BS_CHECKBOX:
            return makeCheckBox(style);
        default:
            return makePushButton(style);
    }
}

// Creates the implementation for a new control window and lets PM paint it.
bool create(HWND hwnd) {
    std::string cls;
    ULONG style = 0;
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        Window* w = s.window(hwnd);
        if (!w) return false;
        cls = w->className;
        style = w->style;
        w->pmDrawn = true;
    }
    std::shared_ptr<Control> c = makeControl(cls, style);
    if (!c) return false;
    Controls& all = controls();
    std::lock_guard guard(all.lock);
    all.byWindow[hwnd] = std::move(c);
    return true;
}

HWND parentOf(HWND hwnd) {
    return WinQueryWindow(hwnd, QW_PARENT);
}

// A control of a dialog got the focus: the dialog gives it back when it is focused again.
void noteDialogFocus(HWND control) {
    State& s = state();
    std::lock_guard guard(s.lock);
    const Node* n = s.layout.find(control);
    Window* dialog = n ? s.window(n->parent) : nullptr;
    if (dialog && dialog->dialog) dialog->dialog->lastFocus = control;
}

bool enabled(HWND hwnd) {
    return !(WinQueryWindowULong(hwnd, QWL_STYLE) & WS_DISABLED);
}

MRESULT controlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE && !create(hwnd)) return MRFROMLONG(TRUE);
    std::shared_ptr<Control> c = controlOf(hwnd);
    if (!c) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    bool input = msg == WM_CHAR || (msg >= WM_MOUSEMOVE && msg <= WM_BUTTON3DBLCLK);
    if (input && !enabled(hwnd)) {
        // A disabled control takes nothing; keys still reach the dialog.
        return msg == WM_CHAR ? WinSendMsg(parentOf(hwnd), msg, mp1, mp2) : MRFROMLONG(TRUE);
    }
    if ((msg == WM_BUTTON1DOWN || msg == WM_BUTTON1DBLCLK) && (styleOf(hwnd) & WS_TABSTOP))
        WinSetFocus(HWND_DESKTOP, hwnd);
    bool handled = false;
    MRESULT r = c->message(hwnd, msg, mp1, mp2, handled);
    switch (msg) {
        case WM_DESTROY: {
            Controls& all = controls();
            std::lock_guard guard(all.lock);
            all.byWindow.erase(hwnd);
            return r;
        }
        case WM_FOCUSCHANGE:
            if (SHORT1FROMMP(mp2)) noteDialogFocus(hwnd);
            redraw(hwnd);
            return r;
        case WM_ENABLE:
            redraw(hwnd);
            return r;
        case WM_CHAR:
            return handled ? r : WinSendMsg(parentOf(hwnd), msg, mp1, mp2);
        default:
            return handled ? r : WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void registerControlClasses() {
    State& s = state();
    std::lock_guard guard(s.lock);
    for (PCSZ cls : {WC_STATIC, WC_BUTTON, WC_LISTBOX, WC_COMBOBOX, WC_SPINBUTTON})
        s.classes.try_emplace(cls, ClassInfo{controlProc, 0, 0});
}

std::shared_ptr<Control> controlOf(HWND hwnd) {
    Controls& all = controls();
    std::lock_guard guard(all.lock);
    auto it = all.byWindow.find(hwnd);
    return it == all.byWindow.end() ? nullptr : it->second;
}

void paintControl(State& s, HWND hwnd, ScreenPainter& p) {
    std::shared_ptr<Control> c = controlOf(hwnd);
    Window* w = s.window(hwnd);
    const Node* n = s.layout.find(hwnd);
    if (!c || !w || !n) return;
    POINTL o = absoluteOrigin(s.layout, hwnd);
    bool on = !(w->style & WS_DISABLED);
    // A control of a disabled dialog looks disabled too.
    if (const Window* parent = s.window(n->parent)) on = on && !(parent->style & WS_DISABLED);
    c->paint({p, {o.x, o.y, o.x + n->cx, o.y + n->cy}, w->text, w->style, on, s.focus == hwnd});
}

}  // namespace platform::pm
