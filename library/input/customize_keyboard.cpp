// Opening the key-definition dialogs: the keyboard picture is loaded from the library's own
// resources. Its key buttons and the key-definition dialog come with the dialog templates.
#include <platform/dos.h>
#include <platform/pm.h>

#include <atomic>

#include "session/client.h"

namespace {

constexpr ULONG kKeyboardDialog = 100;
constexpr USHORT kCancel = 2;

// The library's module, or 0 (logged) when it cannot be found.
HMODULE libraryModule() {
    HMODULE module = 0;
    if (DosQueryModuleHandle("Zentravo.DLL", &module) != NO_ERROR) {
        kvcLog("Unable to query Zentravo.DLL module handle.  Can't load dialog resource.\n");
        module = 0;
    }
    return module;
}

// The keyboard picture: cancelling or closing it forgets it unless the key-definition dialog
// still uses it.
MRESULT keyboardDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const bool cancel = msg == WM_COMMAND && SHORT1FROMMP(mp1) == kCancel;
    if ((cancel || msg == WM_CLOSE) && std::atomic_ref(mglclient.hwndKeyDefDlg).load() == 0)
        std::atomic_ref(mglclient.hwndKeyboardDlg).store(0);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

extern "C" void KVC_customizeKeyboard(void) {
    const HMODULE module = libraryModule();
    if (std::atomic_ref(mglclient.hwndKeyboardDlg).load() != 0) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);  // the dialogs are already up
        return;
    }
    HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, keyboardDialogProc, module,
                             kKeyboardDialog, nullptr);
    std::atomic_ref(mglclient.hwndKeyboardDlg).store(dialog);
    if (!dialog) kvcLog("Failed to load dialog resource from DLL.\n");
}
