// Opening the key-definition dialogs: the keyboard picture, loaded from the library's own
// resources, and its procedure, which opens the key-definition dialog for a key button or
// hands the key to the open one.
#include <platform/dos.h>
#include <platform/pm.h>

#include <atomic>

#include "key_dialogs.h"

namespace zentravo {

namespace {

std::atomic_ref<uint32_t> pictureHandle() {
    return std::atomic_ref(mglclient.hwndKeyboardDlg);
}
std::atomic_ref<uint32_t> definitionHandle() {
    return std::atomic_ref(mglclient.hwndKeyDefDlg);
}

// A key button: the key goes to the open key-definition dialog, or opens one for it.
MRESULT keyButton(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const HMODULE module = libraryModule();
    const int32_t key = keyOfButton(SHORT1FROMMP(mp1));
    if (key < 0) return WinDefDlgProc(hwnd, msg, mp1, mp2);
    if (HWND definition = definitionHandle().load()) {
        WinSendMsg(definition, WM_KEY_PICKED, MPFROMLONG(static_cast<ULONG>(key)), nullptr);
        WinSetFocus(HWND_DESKTOP, definition);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
    if (key >= 106) {
        // No definition slot for this key: refuse and keep the picture up.
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return nullptr;
    }
    keyDialog.editKey = static_cast<uint8_t>(key);
    HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, customizeDialogProc, module,
                             kKeyDefinitionTemplate, nullptr);
    definitionHandle().store(dialog);
    if (!dialog) kvcLog("Failed to load dialog resource from DLL.\n");
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace

MRESULT keyboardDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            centreOnDesktop(hwnd);
            break;
        case WM_CLOSE:
            if (definitionHandle().load() == 0) pictureHandle().store(0);
            break;
        case WM_COMMAND: {
            if (SHORT1FROMMP(mp1) != DID_CANCEL) return keyButton(hwnd, msg, mp1, mp2);
            if (definitionHandle().load() != 0) break;  // only hidden: "Select a key..." again
            // Closed for good: forgotten, and destroyed rather than left hidden for ever.
            pictureHandle().store(0);
            WinDefDlgProc(hwnd, msg, mp1, mp2);
            WinDestroyWindow(hwnd);
            return nullptr;
        }
        default:
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

extern "C" KVC_API void KVC_customizeKeyboard(void) {
    const HMODULE module = libraryModule();
    if (pictureHandle().load() != 0) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);  // the dialogs are already up
        return;
    }
    HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, keyboardDialogProc, module,
                             kKeyboardPictureTemplate, nullptr);
    pictureHandle().store(dialog);
    if (!dialog) kvcLog("Failed to load dialog resource from DLL.\n");
}

}  // namespace zentravo
