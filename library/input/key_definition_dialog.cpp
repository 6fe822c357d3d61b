// The key-definition dialog: shows the definition of keyDialog.editKey as a list of steps, lets the
// user add press, release and wait steps, delete steps and make the definition repeat, and writes
// it into the definitions table on Ok. Ok and Cancel close both dialogs.
#include <atomic>
#include <cstdio>
#include <vector>

#include "key_definition_steps.h"
#include "key_dialogs.h"

namespace zentravo {

namespace {

bool isChecked(HWND dialog, ULONG id) {
    return LONGFROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, nullptr, nullptr)) != 0;
}

void refuse() {
    WinAlarm(HWND_DESKTOP, WA_WARNING);
}

std::string truncated(std::string text, size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

void initialise(HWND dialog) {
    keyDialog.pickedKey = 0;
    centreOnDesktop(dialog);
    WinSetWindowText(dialog,
                     truncated("Key Definition: " + keyCaption(keyDialog.editKey), 496).c_str());
    WinSendDlgItemMsg(dialog, kRepeatBox, BM_SETCHECK, MPFROMLONG(0), nullptr);
    WinSendDlgItemMsg(dialog, kWaitSpin, SPBM_SETLIMITS, MPFROMLONG(120), MPFROMLONG(1));
    for (KeyDefStep step : keyDefinitionSteps(keyDialog.editKey)) {
        if (step.op == KEYDEF_REPEAT) {
            WinSendDlgItemMsg(dialog, kRepeatBox, BM_SETCHECK, MPFROMLONG(1), nullptr);
            continue;
        }
        if (step.op == KEYDEF_PRESS) keyDialog.pickedKey = step.arg;
        insertStep(dialog, LIT_END, step, stepText(step));
    }
    // A definition of the repeat step alone has no list item to select: it starts like an
    // empty one, so the dependent controls get their enabled states either way.
    if (stepCount(dialog) > 0)
        WinSendDlgItemMsg(dialog, kStepList, LM_SELECTITEM, MPFROMLONG(0), MPFROMLONG(TRUE));
    else
        clickRadio(dialog, kPressRadio);
}

// "Select a key...": the keyboard picture comes back to pick the key of a press step.
void selectKey() {
    HWND picture = std::atomic_ref(mglclient.hwndKeyboardDlg).load();
    if (!picture) return;
    std::string caption = truncated(
        "Key Definition: " + keyCaption(keyDialog.editKey) + " - Which key do you want to press?",
        512);
    WinSetDlgItemText(picture, kPictureCaption, caption.c_str());
    WinShowWindow(picture, TRUE);
    WinSetFocus(HWND_DESKTOP, picture);
}

// "Add": a new step after the selected one, by the checked radio button, unless refused.
void addStep(HWND dialog) {
    const LONG selected = selectedStep(dialog);
    KeyDefStep step{};
    std::string text;
    if (isChecked(dialog, kPressRadio)) {
        if (keyDialog.pickedKey == 0) return refuse();
        bool held = false;  // a key cannot be pressed twice
        for (LONG i = 0; i <= selected; ++i) {
            KeyDefStep s = stepAt(dialog, i);
            if (s.arg != keyDialog.pickedKey) continue;
            if (s.op == KEYDEF_PRESS) held = true;
            if (s.op == KEYDEF_RELEASE) held = false;
        }
        if (held) return refuse();
        step = {KEYDEF_PRESS, keyDialog.pickedKey};
        text = "Press " + keyCaption(keyDialog.pickedKey);
    } else if (isChecked(dialog, kReleaseRadio)) {
        auto combo = static_cast<LONG>(
            LONGFROMMR(WinSendDlgItemMsg(dialog, kReleaseCombo, LM_QUERYSELECTION,
                                         MPFROMLONG(static_cast<ULONG>(LIT_FIRST)), nullptr)));
        if (combo == LIT_NONE) return refuse();
        auto key = static_cast<uint8_t>(
            LONGFROMMR(WinSendDlgItemMsg(dialog, kReleaseCombo, LM_QUERYITEMHANDLE,
                                         MPFROMLONG(static_cast<ULONG>(combo)), nullptr)));
        step = {KEYDEF_RELEASE, key};
        if (selected != LIT_NONE && stepAt(dialog, selected) == step) return refuse();
        text = "Release " + keyCaption(key);
    } else if (isChecked(dialog, kWaitRadio)) {
        LONG frames = 1;
        WinSendDlgItemMsg(dialog, kWaitSpin, SPBM_QUERYVALUE, &frames, nullptr);
        step = {KEYDEF_WAIT, static_cast<uint8_t>(frames & 0xFF)};
        char buf[48];
        std::snprintf(buf, sizeof buf, "Wait %ld frames", static_cast<long>(frames));
        text = buf;
    } else {
        return;
    }
    LONG at = insertStep(dialog, selected + 1, step, text);
    WinSendDlgItemMsg(dialog, kStepList, LM_SELECTITEM, MPFROMLONG(static_cast<ULONG>(at)),
                      MPFROMLONG(TRUE));
}

// "Delete": the selected step goes; the item now at its place (or the last) is selected.
void deleteStep(HWND dialog) {
    const LONG selected = selectedStep(dialog);
    if (selected == LIT_NONE) return refuse();
    WinSendDlgItemMsg(dialog, kStepList, LM_DELETEITEM, MPFROMLONG(static_cast<ULONG>(selected)),
                      nullptr);
    LONG count = stepCount(dialog);
    LONG next = selected < count ? selected : count - 1;
    if (next >= 0)
        WinSendDlgItemMsg(dialog, kStepList, LM_SELECTITEM, MPFROMLONG(static_cast<ULONG>(next)),
                          MPFROMLONG(TRUE));
    else
        showSelectedStep(dialog);
}

// "Ok": the list, and the repeat step when checked, become keyDialog.editKey's definition.
void store(HWND dialog) {
    std::vector<KeyDefStep> steps;
    for (LONG i = 0, n = stepCount(dialog); i < n; ++i) steps.push_back(stepAt(dialog, i));
    if (isChecked(dialog, kRepeatBox)) steps.push_back({KEYDEF_REPEAT, 0});
    keyDefinitionReplace(keyDialog.editKey, steps.data(), static_cast<int32_t>(steps.size()));
}

// Ok, Cancel and every other command end both dialogs.
void closeBoth() {
    HWND picture = std::atomic_ref(mglclient.hwndKeyboardDlg).exchange(0);
    HWND definition = std::atomic_ref(mglclient.hwndKeyDefDlg).exchange(0);
    if (picture) WinDestroyWindow(picture);
    if (definition) WinDestroyWindow(definition);
}

}  // namespace

MRESULT customizeDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            initialise(hwnd);
            return MRFROMLONG(FALSE);
        case WM_CONTROL: {
            const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
            if (id == kStepList && code == LN_SELECT) showSelectedStep(hwnd);
            if ((id == kPressRadio || id == kReleaseRadio || id == kWaitRadio) &&
                (code == BN_CLICKED || code == BN_DBLCLICKED))
                enableForRadio(hwnd, id);
            return nullptr;
        }
        case WM_KEY_PICKED: {
            auto key = static_cast<uint8_t>(LONGFROMMP(mp1));
            WinSetDlgItemText(hwnd, kPressedKeyText, truncated(keyCaption(key), 64).c_str());
            keyDialog.pickedKey = key;
            return nullptr;
        }
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case kSelectKeyButton:
                    selectKey();
                    return nullptr;
                case kAddButton:
                    addStep(hwnd);
                    return nullptr;
                case kDeleteButton:
                    deleteStep(hwnd);
                    return nullptr;
                case DID_OK:
                    store(hwnd);
                    break;
                default:
                    break;
            }
            closeBoth();
            break;
        default:
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace zentravo
