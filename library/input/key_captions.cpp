// The key numbering at the dialogs' boundary: buttons (PM scan codes) to MGL key codes and MGL
// key codes back to their buttons' captions.
#include <platform/dos.h>

#include <atomic>
#include <cstdio>

#include "device_input/pm_keys.h"
#include "key_dialogs.h"

namespace zentravo {

// Translates between key buttons and MGL keys for both dialogs and holds the state they share. A
// button's id less kFirstKeyButton is its index in pmKeys; captions need the reverse, a search by
// mglKey.
KeyDialogState keyDialog;

HMODULE libraryModule() {
    HMODULE module = 0;
    if (DosQueryModuleHandle("Zentravo.DLL", &module) != NO_ERROR) {
        kvcLog("Unable to query Zentravo.DLL module handle.  Can't load dialog resource.\n");
        module = 0;
    }
    return module;
}

int32_t keyOfButton(ULONG buttonId) {
    // The lower bound comes first: the ids are unsigned, so a smaller one would wrap in the
    // subtraction.
    if (buttonId < kFirstKeyButton || !isPMScanCode(buttonId - kFirstKeyButton)) return -1;
    return pmKeys[buttonId - kFirstKeyButton].mglKey;
}

std::string keyCaption(int32_t mglKey) {
    HWND picture = std::atomic_ref(mglclient.hwndKeyboardDlg).load();
    int32_t named = -1;
    for (size_t scan = 0; scan < kPMKeyCount; ++scan) {
        if (pmKeys[scan].mglKey != mglKey) continue;
        // Several scan codes may share one MGL key, so the first match is only kept as a fallback
        // name while the search goes on for one with a button.
        if (named < 0) named = static_cast<int32_t>(scan);
        HWND button = picture ? WinWindowFromID(picture, kFirstKeyButton + scan) : 0;
        if (!button) continue;
        char caption[64];
        WinQueryWindowText(button, sizeof caption, caption);
        return caption;
    }
    if (named >= 0) return pmKeys[named].keyName;
    char unknown[32];
    std::snprintf(unknown, sizeof unknown, "Key %d", static_cast<int>(mglKey));
    return unknown;
}

void centreOnDesktop(HWND dialog) {
    RECTL desk{}, own{};
    WinQueryWindowRect(HWND_DESKTOP, &desk);
    WinQueryWindowRect(dialog, &own);
    // A 200 wide dialog on a 640 wide desktop gets x = 220; a wider one than the desktop gets a
    // negative x.
    LONG x = ((desk.xRight - desk.xLeft) - (own.xRight - own.xLeft)) / 2;
    LONG y = ((desk.yTop - desk.yBottom) - (own.yTop - own.yBottom)) / 2;
    WinSetWindowPos(dialog, 0, x, y, 0, 0, SWP_MOVE);
}

}  // namespace zentravo
