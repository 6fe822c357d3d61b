// The step list of the key-definition dialog and the controls that follow its selection.
#include "key_definition_steps.h"

#include <cstdio>

#include "key_dialogs.h"

namespace zentravo {

// Keeps a key definition's steps as items of a PM list box: the text is for the user, while the
// step itself travels in the item handle and is read back from there. Showing a selection rebuilds
// the release combo box from the steps up to the selected one, then imitates a radio click so that
// the dialog's own handler updates the dependent controls. No state is kept here; everything lives
// in the controls of the dialog passed in.
std::string stepText(KeyDefStep step) {
    char text[64];
    switch (step.op) {
        case KEYDEF_PRESS:
            return "Press " + keyCaption(step.arg);
        case KEYDEF_RELEASE:
            return "Release " + keyCaption(step.arg);
        case KEYDEF_WAIT:
            std::snprintf(text, sizeof text, "Wait %d frames", static_cast<int>(step.arg));
            return text;
        default:
            std::snprintf(text, sizeof text, "UNKNOWN INSTRUCTION!: %d", static_cast<int>(step.op));
            return text;
    }
}

LONG insertStep(HWND dialog, LONG index, KeyDefStep step, const std::string& text) {
    auto at = static_cast<LONG>(LONGFROMMR(WinSendDlgItemMsg(dialog, kStepList, LM_INSERTITEM,
                                                             MPFROMLONG(static_cast<ULONG>(index)),
                                                             const_cast<char*>(text.c_str()))));
    // The handle goes to the index the list box returned, because the requested index may be a
    // placement code such as LIT_END. A wait of 5 frames is stored as 3 | (5 << 8) = 0x0503.
    WinSendDlgItemMsg(dialog, kStepList, LM_SETITEMHANDLE, MPFROMLONG(static_cast<ULONG>(at)),
                      MPFROMLONG(keyDefStepWord(step)));
    return at;
}

LONG stepCount(HWND dialog) {
    return static_cast<LONG>(
        LONGFROMMR(WinSendDlgItemMsg(dialog, kStepList, LM_QUERYITEMCOUNT, nullptr, nullptr)));
}

KeyDefStep stepAt(HWND dialog, LONG index) {
    // Only the low 16 bits of the handle carry the step: 0x0503 comes back as op 3, arg 5.
    return keyDefStepFromWord(static_cast<uint16_t>(LONGFROMMR(WinSendDlgItemMsg(
        dialog, kStepList, LM_QUERYITEMHANDLE, MPFROMLONG(static_cast<ULONG>(index)), nullptr))));
}

LONG selectedStep(HWND dialog) {
    return static_cast<LONG>(LONGFROMMR(WinSendDlgItemMsg(
        dialog, kStepList, LM_QUERYSELECTION, MPFROMLONG(static_cast<ULONG>(LIT_FIRST)), nullptr)));
}

void clickRadio(HWND dialog, ULONG id) {
    // One of the three is checked at a time, as a click would leave them.
    for (ULONG radio : {kPressRadio, kReleaseRadio, kWaitRadio})
        WinSendDlgItemMsg(dialog, radio, BM_SETCHECK, MPFROMLONG(radio == id ? 1 : 0), nullptr);
    // Setting the check state does not notify the dialog, so the click is sent by hand. WinSendMsg
    // returns only after the dialog procedure has handled it, so callers can set control values
    // right afterwards.
    WinSendMsg(dialog, WM_CONTROL, MPFROM2SHORT(static_cast<USHORT>(id), BN_CLICKED),
               MPFROMHWND(WinWindowFromID(dialog, id)));
}

void enableForRadio(HWND dialog, ULONG id) {
    // At most one of these is true; an id that is none of the three radio buttons disables all
    // five controls.
    const bool press = id == kPressRadio, release = id == kReleaseRadio, wait = id == kWaitRadio;
    WinEnableWindow(WinWindowFromID(dialog, kPressedKeyText), press);
    WinEnableWindow(WinWindowFromID(dialog, kSelectKeyButton), press);
    WinEnableWindow(WinWindowFromID(dialog, kReleaseCombo), release);
    WinEnableWindow(WinWindowFromID(dialog, kWaitSpin), wait);
    WinEnableWindow(WinWindowFromID(dialog, kFramesText), wait);
}

void setWaitFrames(HWND dialog, LONG frames) {
    WinSendDlgItemMsg(dialog, kWaitSpin, SPBM_SETCURRENTVALUE,
                      MPFROMLONG(static_cast<ULONG>(frames)), nullptr);
}

namespace {

// Fills the combo box with the keys held down at the selected step; true when the selected
// step is a release of one of them, which is then the combo box's selection.
bool listHeldKeys(HWND dialog, LONG selected, KeyDefStep cur) {
    bool chosen = false;
    for (LONG i = 0; i <= selected; ++i) {
        KeyDefStep s = stepAt(dialog, i);
        if (s.op != KEYDEF_PRESS) continue;
        bool released = false;
        // The search stops before the selected step, so a selected release still finds its key
        // held. With Press A, Press B, Release A, Release B and the last one selected, A is
        // skipped because of step 2, and B is listed and chosen.
        for (LONG j = i + 1; j < selected && !released; ++j) {
            KeyDefStep later = stepAt(dialog, j);
            released = later.op == KEYDEF_RELEASE && later.arg == s.arg;
        }
        if (released) continue;
        std::string caption = keyCaption(s.arg);
        auto at = LONGFROMMR(WinSendDlgItemMsg(dialog, kReleaseCombo, LM_INSERTITEM,
                                               MPFROMLONG(static_cast<ULONG>(LIT_END)),
                                               const_cast<char*>(caption.c_str())));
        // The handle holds the key code, so a chosen entry leads back to its key without parsing
        // the caption.
        WinSendDlgItemMsg(dialog, kReleaseCombo, LM_SETITEMHANDLE, MPFROMLONG(at),
                          MPFROMLONG(s.arg));
        if (cur.op == KEYDEF_RELEASE && cur.arg == s.arg) {
            WinSendDlgItemMsg(dialog, kReleaseCombo, LM_SELECTITEM, MPFROMLONG(at),
                              MPFROMLONG(TRUE));
            chosen = true;
        }
    }
    return chosen;
}

}  // namespace

void showSelectedStep(HWND dialog) {
    LONG selected = selectedStep(dialog);
    // Emptied before the selection is tested, so keys of an earlier selection never remain, even
    // when nothing is selected now.
    WinSendDlgItemMsg(dialog, kReleaseCombo, LM_DELETEALL, nullptr, nullptr);
    if (selected == LIT_NONE) {
        WinSetDlgItemText(dialog, kPressedKeyText, "No key selected");
        setWaitFrames(dialog, 1);
        return;
    }
    KeyDefStep cur = stepAt(dialog, selected);
    // Without a matching held key the first entry is preselected; with no entries the text is
    // cleared, as for a release that no press precedes.
    if (!listHeldKeys(dialog, selected, cur)) {
        if (LONGFROMMR(
                WinSendDlgItemMsg(dialog, kReleaseCombo, LM_QUERYITEMCOUNT, nullptr, nullptr)) > 0)
            WinSendDlgItemMsg(dialog, kReleaseCombo, LM_SELECTITEM, MPFROMLONG(0),
                              MPFROMLONG(TRUE));
        else
            WinSetDlgItemText(dialog, kReleaseCombo, "");
    }
    if (cur.op != KEYDEF_WAIT) setWaitFrames(dialog, 1);
    switch (cur.op) {
        case KEYDEF_PRESS:
            clickRadio(dialog, kPressRadio);
            WinSetDlgItemText(dialog, kPressedKeyText, keyCaption(cur.arg).c_str());
            break;
        case KEYDEF_RELEASE:
            clickRadio(dialog, kReleaseRadio);
            break;
        case KEYDEF_WAIT:
            clickRadio(dialog, kWaitRadio);
            setWaitFrames(dialog, cur.arg);
            break;
        // Any other op leaves the radio buttons and their dependent controls as they were.
        default:
            break;
    }
}

}  // namespace zentravo
