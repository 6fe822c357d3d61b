// What every control does with its window: telling its owner, repainting, reading its style,
// group, size and pointer position, decoding its keys, and finding a label's mnemonic.
#include <algorithm>
#include <cctype>

#include "control.h"
#include "internal/key_translation.h"

namespace platform::pm {

// Links a control to its window: it unpacks message parameters, asks PM for the owner, style and
// size, and reports events to the owner. Functions that need the layout take the state lock
// briefly and release it before calling PM or the owner. A keystroke's fields follow the flags in
// mp1, and virtualKey stays 0 when the message carries none.
KeyStroke KeyStroke::from(MPARAM mp1, MPARAM mp2) {
    KeyStroke k;
    k.flags = SHORT1FROMMP(mp1);
    k.down = !(k.flags & KC_KEYUP);
    k.repeat = k.flags & KC_PREVDOWN;
    k.virtualKey = (k.flags & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
    if (k.flags & KC_CHAR) {
        k.character = static_cast<char>(SHORT1FROMMP(mp2));
    } else if (k.flags & KC_SCANCODE) {
        // Without KC_CHAR the character is looked up from the scan code, with Shift choosing
        // between the key's two meanings.
        KeyMeaning m = keyMeaning(CHAR4FROMMP(mp1));
        k.character = (k.flags & KC_SHIFT) ? m.shifted : m.plain;
    }
    return k;
}

namespace {

// Returns 0 for a window that is not in the layout.
USHORT idOf(HWND hwnd) {
    State& s = state();
    std::lock_guard guard(s.lock);
    const Node* n = s.layout.find(hwnd);
    return n ? static_cast<USHORT>(n->id) : 0;
}

}  // namespace

// Sends, so the owner has finished handling the code when this returns.
void notifyOwner(HWND hwnd, USHORT code) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    USHORT id = idOf(hwnd);
    if (owner) WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, code), MPFROMHWND(hwnd));
}

// Posts, so the caller goes on before the owner acts on the command.
void postCommand(HWND hwnd, bool pointer) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    USHORT id = idOf(hwnd);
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

// Walks back to the nearest control with WS_GROUP and forward to just before the next one; the
// ends of the order also bound a group. In A (WS_GROUP), B, C (WS_GROUP), D, the group of B is A
// and B, and that of C is C and D.
std::vector<HWND> groupOf(HWND hwnd) {
    HWND dialog = WinQueryWindow(hwnd, QW_PARENT);
    std::vector<HWND> all;
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        all = s.controlOrder(dialog);
    }
    auto at = std::find(all.begin(), all.end(), hwnd);
    // A window missing from the order is a group of its own.
    if (at == all.end()) return {hwnd};
    auto first = at;
    while (first != all.begin() && !(styleOf(*first) & WS_GROUP)) --first;
    auto last = at + 1;
    while (last != all.end() && !(styleOf(*last) & WS_GROUP)) ++last;
    return {first, last};
}

POINTL pointOf(MPARAM mp1) {
    // The casts keep the sign: 0xFFFF becomes -1, a point just left of or below the control.
    return {static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
}

ControlSize sizeOf(HWND hwnd) {
    RECTL r{};
    WinQueryWindowRect(hwnd, &r);
    return {r.xRight - r.xLeft, r.yTop - r.yBottom};
}

char mnemonicOf(const std::string& raw) {
    size_t at = raw.find('~');
    if (at == std::string::npos || at + 1 >= raw.size()) return 0;
    // tolower() is undefined for negative values, which a plain char may hold, hence the unsigned
    // cast.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(raw[at + 1])));
}

}  // namespace platform::pm
