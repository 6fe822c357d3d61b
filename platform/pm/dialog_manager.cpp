// The dialog manager: records each dialog's controls in template order, the default dialog
// procedure with its keyboard interface (Tab, arrows, Enter, Escape, mnemonics), dismissal, and the
// WinSendDlgItemMsg family.
#include "dialog_manager.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "controls/control.h"
#include "internal/pm_frame_window.h"
#include "internal/pm_state.h"

namespace platform::pm {
namespace {

// Runs a dialog window once it exists. WinDefDlgProc receives its messages, turns key strokes into
// focus moves and button clicks through dialogKey, and hands the messages it has no case for to
// frameProc. The keyboard helpers take their tab order from dialogControls, which reads the
// window's record under the state lock. That lock is released before a window is messaged, focused
// or hidden, because those calls reach code that takes it again. addDialog has to record a dialog
// before WinDismissDlg accepts it, and WM_DESTROY drops the record.
bool usable(HWND h) {
    return WinIsWindowVisible(h) && !(WinQueryWindowULong(h, QWL_STYLE) & WS_DISABLED);
}

// The name is copied out while the lock is held, since the record may go once it is released. An
// unknown handle gives an empty string.
std::string classOf(HWND h) {
    State& s = state();
    std::lock_guard guard(s.lock);
    const Window* w = s.window(h);
    return w ? w->className : std::string();
}

// The mask removes the other style bits before comparing, so a push button that also has
// BS_DEFAULT still counts as BS_PUSHBUTTON.
bool isClass(HWND h, PCSZ cls, ULONG primaryStyle) {
    return classOf(h) == cls && (styleOf(h) & BS_PRIMARYSTYLES) == primaryStyle;
}

std::string textOf(HWND h) {
    char buf[512];
    WinQueryWindowText(h, sizeof buf, buf);
    return buf;
}

// Focus to a control; a radio button reached by the keyboard is also clicked (checked).
void focusControl(HWND h, bool checkRadio) {
    WinSetFocus(HWND_DESKTOP, h);
    if (checkRadio && isClass(h, WC_BUTTON, BS_AUTORADIOBUTTON))
        WinSendMsg(h, BM_CLICK, MPFROMLONG(TRUE), nullptr);
}

// Tab and Shift+Tab: the next usable tab stop in dialog order, going round; in a radio group,
// its checked button.
void tabFrom(HWND dialog, HWND focus, bool back) {
    std::vector<HWND> all = dialogControls(dialog);
    if (all.empty()) return;
    auto at = std::find(all.begin(), all.end(), focus);
    long n = static_cast<long>(all.size());
    // When the focus is not in the list, the start is chosen so that the first step lands on an
    // end. With 5 controls, forward starts at 4 and reaches 0, and back starts at 0 and reaches 4.
    long start = at == all.end() ? (back ? 0 : n - 1) : at - all.begin();
    // Counting up to n itself comes back to the start, so a lone tab stop can be focused again.
    for (long step = 1; step <= n; ++step) {
        // The remainder of a negative number is negative in C++, hence the added n. With n = 5,
        // going back 3 from index 1 gives -2, then 3.
        HWND h = all[static_cast<size_t>(((start + (back ? -step : step)) % n + n) % n)];
        if (!(styleOf(h) & WS_TABSTOP) || !usable(h)) continue;
        // groupOf(h) is evaluated once, before h is replaced, so changing h in the body does not
        // disturb the loop.
        for (HWND g : groupOf(h))
            if (g != h && isClass(g, WC_BUTTON, BS_AUTORADIOBUTTON) && usable(g) &&
                LONGFROMMR(WinSendMsg(g, BM_QUERYCHECK, nullptr, nullptr)))
                h = g;
        // Tab passes false so that travelling through a radio group does not change its selection.
        focusControl(h, false);
        return;
    }
}

// The arrow keys: the next usable control of the focus control's group, going round.
void arrowFrom(HWND focus, bool back) {
    std::vector<HWND> group = groupOf(focus);
    auto at = std::find(group.begin(), group.end(), focus);
    if (at == group.end()) return;
    long n = static_cast<long>(group.size()), start = at - group.begin();
    // Unlike Tab, this stops short of the starting control, so a group with no other usable member
    // leaves the focus and the checked button alone.
    for (long step = 1; step < n; ++step) {
        HWND h = group[static_cast<size_t>(((start + (back ? -step : step)) % n + n) % n)];
        if (!usable(h)) continue;
        focusControl(h, true);
        return;
    }
}

// A mnemonic: a button is focused and clicked, a static text sends the
// focus to the next tab stop after it.
bool mnemonic(HWND dialog, char c) {
    // The cast through unsigned char is needed because tolower is undefined for negative values
    // other than EOF, which a char above 127 can be.
    char want = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!want) return false;
    std::vector<HWND> all = dialogControls(dialog);
    for (size_t i = 0; i < all.size(); ++i) {
        HWND h = all[i];
        // The first usable match in dialog order wins; a later control with the same mnemonic is
        // not reached.
        if (mnemonicOf(textOf(h)) != want || !usable(h)) continue;
        if (classOf(h) == WC_STATIC) {
            // The label's own position is the start of the search, so the control right after it
            // is tried first.
            tabFrom(dialog, h, false);
            return true;
        }
        WinSetFocus(HWND_DESKTOP, h);
        WinSendMsg(h, BM_CLICK, MPFROMLONG(TRUE), nullptr);
        return true;
    }
    return false;
}

// TRUE means the key was used up, FALSE that it was not. Tab and the arrows return TRUE even when
// nothing could take the focus.
MRESULT dialogKey(HWND dialog, MPARAM mp1, MPARAM mp2) {
    KeyStroke k = KeyStroke::from(mp1, mp2);
    if (!k.down) return MRFROMLONG(FALSE);
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    switch (k.virtualKey) {
        case VK_TAB:
            tabFrom(dialog, focus, k.flags & KC_SHIFT);
            return MRFROMLONG(TRUE);
        case VK_UP:
        case VK_LEFT:
        case VK_DOWN:
        case VK_RIGHT:
            arrowFrom(focus, k.virtualKey == VK_UP || k.virtualKey == VK_LEFT);
            return MRFROMLONG(TRUE);
        case VK_ENTER:
        case VK_NEWLINE: {
            // A focused push button takes Enter ahead of the default button. Only when the focus
            // is elsewhere is the first usable BS_DEFAULT button looked for.
            if (isClass(focus, WC_BUTTON, BS_PUSHBUTTON)) {
                WinSendMsg(focus, BM_CLICK, MPFROMLONG(TRUE), nullptr);
                return MRFROMLONG(TRUE);
            }
            for (HWND h : dialogControls(dialog))
                if (isClass(h, WC_BUTTON, BS_PUSHBUTTON) && (styleOf(h) & BS_DEFAULT) &&
                    usable(h)) {
                    WinSendMsg(h, BM_CLICK, MPFROMLONG(TRUE), nullptr);
                    return MRFROMLONG(TRUE);
                }
            return MRFROMLONG(FALSE);
        }
        case VK_ESC:
            // Posting lets this key message finish before the command is handled. The command goes
            // to the dialog's own procedure first, which may treat DID_CANCEL itself.
            WinPostMsg(dialog, WM_COMMAND, MPFROM2SHORT(DID_CANCEL, 0),
                       MPFROM2SHORT(CMDSRC_ACCELERATOR, 0));
            return MRFROMLONG(TRUE);
        default:
            break;
    }
    // A character is a mnemonic with Alt, or alone when the focus control does not take it.
    if (!k.character || (k.flags & KC_CTRL)) return MRFROMLONG(FALSE);
    std::shared_ptr<Control> c = controlOf(focus);
    // With Alt held the control is not asked, so a mnemonic also works from a control that takes
    // typed characters.
    if (!(k.flags & KC_ALT) && c && c->takesCharacter(k.character)) return MRFROMLONG(FALSE);
    return MRFROMLONG(mnemonic(dialog, k.character) ? TRUE : FALSE);
}

}  // namespace

void addDialog(HWND dialog, std::vector<HWND> controls) {
    State& s = state();
    std::lock_guard guard(s.lock);
    if (Window* w = s.window(dialog)) {
        // Existing dialog data is kept, so recording a window again replaces its control list but
        // not its result or last focus.
        if (!w->dialog) w->dialog.emplace();
        w->dialog->controls = std::move(controls);
    }
}

std::vector<HWND> dialogControls(HWND dialog) {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.controlOrder(dialog);
}

}  // namespace platform::pm

using namespace platform::pm;

extern "C" {

MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
        case WM_CONTROL:
            return MRFROMLONG(FALSE);
        case WM_COMMAND:
            // The command's id becomes the dialog's result, whichever control it came from. A
            // procedure that wants a button to leave the dialog open must handle that WM_COMMAND
            // without passing it on here.
            WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
            return nullptr;
        case WM_CLOSE:
            WinPostMsg(hwnd, WM_COMMAND, MPFROM2SHORT(DID_CANCEL, 0),
                       MPFROM2SHORT(CMDSRC_OTHER, 0));
            return nullptr;
        case WM_CHAR:
            return dialogKey(hwnd, mp1, mp2);
        case WM_FOCUSCHANGE: {
            // The dialog itself focused: its last focused control (or first tab stop) takes over.
            if (!SHORT1FROMMP(mp2) || WinQueryFocus(HWND_DESKTOP) != hwnd) return nullptr;
            HWND last = 0;
            {
                State& s = state();
                std::lock_guard guard(s.lock);
                if (const Window* w = s.window(hwnd); w && w->dialog) last = w->dialog->lastFocus;
            }
            if (last && usable(last))
                WinSetFocus(HWND_DESKTOP, last);
            else
                tabFrom(hwnd, 0, false);
            return nullptr;
        }
        case WM_DESTROY: {
            State& s = state();
            std::lock_guard guard(s.lock);
            if (Window* w = s.window(hwnd)) w->dialog.reset();
            return nullptr;
        }
        default:
            return frameProc(hwnd, msg, mp1, mp2);
    }
}

// Stores the result and hides the dialog without destroying it, so the handle stays valid for the
// caller. A window without a dialog record fails with PMERR_INVALID_HWND.
BOOL WinDismissDlg(HWND hwndDlg, ULONG result) {
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        Window* w = s.window(hwndDlg);
        if (!w || !w->dialog) return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
        w->dialog->result = result;
    }
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    // Only the dialog itself or a direct child counts as having had the focus. If neither had it,
    // the focus stays where it is.
    bool hadFocus = focus == hwndDlg || WinQueryWindow(focus, QW_PARENT) == hwndDlg;
    WinShowWindow(hwndDlg, FALSE);
    if (!hadFocus) return TRUE;
    // The focus goes to the frontmost shown top-level window left.
    for (HWND h = WinQueryWindow(HWND_DESKTOP, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT)) {
        if (h != hwndDlg && WinIsWindowVisible(h)) {
            WinSetFocus(HWND_DESKTOP, h);
            return TRUE;
        }
    }
    WinSetFocus(HWND_DESKTOP, 0);
    return TRUE;
}

// A missing control gives a null reply, which the caller cannot tell from a control that answered
// zero.
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND item = WinWindowFromID(hwndDlg, id);
    return item ? WinSendMsg(item, msg, mp1, mp2) : nullptr;
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG id, PCSZ text) {
    HWND item = WinWindowFromID(hwndDlg, id);
    return item ? WinSetWindowText(item, text) : fail<BOOL>(PMERR_INVALID_HWND, FALSE);
}

LONG WinQueryDlgItemText(HWND hwndDlg, ULONG id, LONG cch, PSZ buffer) {
    HWND item = WinWindowFromID(hwndDlg, id);
    return item ? WinQueryWindowText(item, cch, buffer) : fail<LONG>(PMERR_INVALID_HWND, 0);
}

}  // extern "C"
