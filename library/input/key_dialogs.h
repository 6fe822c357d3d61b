// What the two key-definition dialogs share: their template and control ids, the message that
// carries a picked key, the dialogs' state, and the key numbering at the dialogs' boundary.
//
// Key numbering: a key button's id is 100 plus its key's PM scan code, while definitions, their
// steps and playback use MGL key codes. The dialogs turn a button into its MGL key code at once
// (keyDialog.editKey, keyDialog.pickedKey, WM_KEY_PICKED and every step carry MGL key codes) and
// find a key's caption through the button whose scan code maps to it. The four buttons whose keys
// have MGL codes above 105 ("P 9", "P 3", "R Ctrl", "R Alt") can be pressed and released by a step
// but have no definition of their own: picking one to edit sounds the alarm and changes nothing.
#pragma once

#include <platform/pm.h>

#include <cstdint>
#include <string>

#include "state/client.h"

namespace zentravo {

// Template ids in the library's resources; both dialogs' windows have the id 100.
inline constexpr ULONG kKeyboardPictureTemplate = 100;
inline constexpr ULONG kKeyDefinitionTemplate = 101;

// The keyboard picture's caption line.
inline constexpr ULONG kPictureCaption = 300;
inline constexpr ULONG kFirstKeyButton = 100;

// Sent by the keyboard picture to the key-definition dialog: mp1 the picked MGL key code.
inline constexpr ULONG WM_KEY_PICKED = WM_USER + 100;

// Used on the dialogs' thread only.
struct KeyDialogState {
    uint8_t editKey = 0;    // the key whose definition the key-definition dialog edits
    uint8_t pickedKey = 0;  // the key the next press step presses (0: none chosen)
};
extern KeyDialogState keyDialog;

// The library's own module, or 0 after logging that it cannot be found.
HMODULE libraryModule();
// The MGL key code of a key button (id 100 + PM scan code); -1 for no key button.
int32_t keyOfButton(ULONG buttonId);
// The caption of the key's button in the keyboard picture, "~" markers included; the key's
// name when no button stands for it.
std::string keyCaption(int32_t mglKey);
// Centres a dialog on the desktop, moving it only.
void centreOnDesktop(HWND dialog);

MRESULT keyboardDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT customizeDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace zentravo
