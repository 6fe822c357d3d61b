// The common part of every control: the shared window procedure that creates the control's
// implementation, gives it its messages, takes the focus on a click, repaints on focus and
// enable changes and passes unhandled keys to the dialog; and the drawing helpers.
#include "control.h"

#include <algorithm>
#include <map>

#include "internal/key_translation.h"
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

KeyStroke KeyStroke::from(MPARAM mp1, MPARAM mp2) {
    KeyStroke k;
    k.flags = SHORT1FROMMP(mp1);
    k.down = !(k.flags & KC_KEYUP);
    k.repeat = k.flags & KC_PREVDOWN;
    k.virtualKey = (k.flags & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
    if (k.flags & KC_CHAR) {
        k.character = static_cast<char>(SHORT1FROMMP(mp2));
    } else if (k.flags & KC_SCANCODE) {
        KeyMeaning m = keyMeaning(CHAR4FROMMP(mp1));
        k.character = (k.flags & KC_SHIFT) ? m.shifted : m.plain;
    }
    return k;
}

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

void notifyOwner(HWND hwnd, USHORT code) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    State& s = state();
    USHORT id = 0;
    {
        std::lock_guard guard(s.lock);
        if (const Node* n = s.layout.find(hwnd)) id = static_cast<USHORT>(n->id);
    }
    if (owner) WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, code), MPFROMHWND(hwnd));
}

void postCommand(HWND hwnd, bool pointer) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    State& s = state();
    USHORT id = 0;
    {
        std::lock_guard guard(s.lock);
        if (const Node* n = s.layout.find(hwnd)) id = static_cast<USHORT>(n->id);
    }
    if (owner)
        WinPostMsg(owner, WM_COMMAND, MPFROM2SHORT(id, 0),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, pointer ? 1 : 0));
}

void redraw(HWND hwnd) {
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

ULONG styleOf(HWND hwnd) {
    return WinQueryWindowULong(hwnd, QWL_STYLE) & ~WS_VISIBLE;
}

std::vector<HWND> groupOf(HWND hwnd) {
    HWND dialog = parentOf(hwnd);
    std::vector<HWND> all;
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        all = s.controlOrder(dialog);
    }
    auto at = std::find(all.begin(), all.end(), hwnd);
    if (at == all.end()) return {hwnd};
    auto first = at;
    while (first != all.begin() && !(styleOf(*first) & WS_GROUP)) --first;
    auto last = at + 1;
    while (last != all.end() && !(styleOf(*last) & WS_GROUP)) ++last;
    return {first, last};
}

POINTL pointOf(MPARAM mp1) {
    return {static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
}

ControlSize sizeOf(HWND hwnd) {
    RECTL r{};
    WinQueryWindowRect(hwnd, &r);
    return {r.xRight - r.xLeft, r.yTop - r.yBottom};
}

void drawBevel(ScreenPainter& p, const RECTL& r, bool raised) {
    uint32_t topLeft = raised ? kLight : kShadow, bottomRight = raised ? kShadow : kLight;
    p.fill({r.xLeft, r.yTop - 1, r.xRight, r.yTop}, topLeft);
    p.fill({r.xLeft, r.yBottom, r.xLeft + 1, r.yTop}, topLeft);
    p.fill({r.xLeft, r.yBottom, r.xRight, r.yBottom + 1}, bottomRight);
    p.fill({r.xRight - 1, r.yBottom, r.xRight, r.yTop}, bottomRight);
}

void drawFocus(ScreenPainter& p, const RECTL& r) {
    for (LONG x = r.xLeft; x < r.xRight; x += 2) {
        p.fill({x, r.yBottom, x + 1, r.yBottom + 1}, kDark);
        p.fill({x, r.yTop - 1, x + 1, r.yTop}, kDark);
    }
    for (LONG y = r.yBottom; y < r.yTop; y += 2) {
        p.fill({r.xLeft, y, r.xLeft + 1, y + 1}, kDark);
        p.fill({r.xRight - 1, y, r.xRight, y + 1}, kDark);
    }
}

char mnemonicOf(const std::string& raw) {
    size_t at = raw.find('~');
    if (at == std::string::npos || at + 1 >= raw.size()) return 0;
    return static_cast<char>(std::tolower(static_cast<unsigned char>(raw[at + 1])));
}

void drawLabel(ScreenPainter& p, const RECTL& box, const std::string& raw, TextStyle style,
               Align align, uint32_t rgb, bool mnemonics) {
    std::string shown;
    size_t marked = std::string::npos;
    for (size_t i = 0; i < raw.size(); ++i) {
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
        style.pixels = px;
        bm = renderText(shown, px, style.bold);
    }
    if (bm.width <= 0) return;
    LONG x = align == Align::Left    ? box.xLeft
             : align == Align::Right ? box.xRight - bm.width
                                     : box.xLeft + (room - bm.width) / 2;
    x = std::max(x, box.xLeft);
    LONG boxH = box.yTop - box.yBottom;
    LONG top = box.yTop - (boxH - bm.height) / 2;
    p.textBitmap(box, x, top, bm, rgb);
    if (marked == std::string::npos) return;
    // Underline the marked character, one pixel below the baseline area.
    LONG from =
        marked ? renderText(shown.substr(0, marked), style.pixels, style.bold).width - 2 : 0;
    LONG to = renderText(shown.substr(0, marked + 1), style.pixels, style.bold).width - 2;
    LONG lineY = top - bm.height + std::max<LONG>(2, bm.height / 6);
    p.fill({x + from, lineY, x + std::max(to, from + 2), lineY + 1}, rgb);
}

}  // namespace platform::pm
