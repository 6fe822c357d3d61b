// Presentation Manager dialogs and their controls: loading a dialog template from a module's
// resources, the default dialog procedure (keyboard navigation, dismissal) and the messages of
// the standard control classes. <platform/pm.h> includes it; it also stands alone.
#pragma once

#include <platform/export.h>
#include <platform/os2def.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- Dialog messages ----------------------------------------------------------------------------
// mp1: id (low), notification (high); mp2: control.
#define WM_CONTROL PLATFORM_CONSTANT(ULONG, 0x0030)
// mp1: the focus window; mp2: creation parameters.
#define WM_INITDLG PLATFORM_CONSTANT(ULONG, 0x003B)

// WM_COMMAND's second parameter: where the command came from (low word), pointer (high word).
#define CMDSRC_PUSHBUTTON PLATFORM_CONSTANT(USHORT, 1)
#define CMDSRC_ACCELERATOR PLATFORM_CONSTANT(USHORT, 3)
#define CMDSRC_OTHER PLATFORM_CONSTANT(USHORT, 0)

#define DID_OK PLATFORM_CONSTANT(USHORT, 1)
#define DID_CANCEL PLATFORM_CONSTANT(USHORT, 2)

// ---- Control classes ----------------------------------------------------------------------------
#define WC_COMBOBOX PLATFORM_CONSTANT(PCSZ, "#2")
#define WC_BUTTON PLATFORM_CONSTANT(PCSZ, "#3")
#define WC_STATIC PLATFORM_CONSTANT(PCSZ, "#5")
#define WC_LISTBOX PLATFORM_CONSTANT(PCSZ, "#7")
#define WC_SPINBUTTON PLATFORM_CONSTANT(PCSZ, "#32")

// Styles shared by controls.
#define WS_GROUP PLATFORM_CONSTANT(ULONG, 0x00010000u)
#define WS_TABSTOP PLATFORM_CONSTANT(ULONG, 0x00020000u)

// Static text.
#define SS_TEXT PLATFORM_CONSTANT(ULONG, 0x0001u)
#define DT_LEFT PLATFORM_CONSTANT(ULONG, 0x0000u)
#define DT_CENTER PLATFORM_CONSTANT(ULONG, 0x0100u)

// Buttons.
#define BS_PUSHBUTTON PLATFORM_CONSTANT(ULONG, 0x0000u)
#define BS_CHECKBOX PLATFORM_CONSTANT(ULONG, 0x0001u)
#define BS_AUTOCHECKBOX PLATFORM_CONSTANT(ULONG, 0x0002u)
#define BS_RADIOBUTTON PLATFORM_CONSTANT(ULONG, 0x0003u)
#define BS_AUTORADIOBUTTON PLATFORM_CONSTANT(ULONG, 0x0004u)
#define BS_PRIMARYSTYLES PLATFORM_CONSTANT(ULONG, 0x000Fu)
#define BS_DEFAULT PLATFORM_CONSTANT(ULONG, 0x0400u)

#define BM_CLICK PLATFORM_CONSTANT(ULONG, 0x0120)       // mp1: TRUE to click without the pointer
#define BM_QUERYCHECK PLATFORM_CONSTANT(ULONG, 0x0124)  // result: 0 unchecked, 1 checked
#define BM_SETCHECK PLATFORM_CONSTANT(ULONG, 0x0125)    // mp1: 0 or 1; result: the previous state
#define BM_SETDEFAULT PLATFORM_CONSTANT(ULONG, 0x0127)  // mp1: TRUE makes it the default button
#define BN_CLICKED PLATFORM_CONSTANT(USHORT, 1)
#define BN_DBLCLICKED PLATFORM_CONSTANT(USHORT, 2)

// List boxes; combo boxes take the same item messages.
#define LS_MULTIPLESEL PLATFORM_CONSTANT(ULONG, 0x0001u)  // not supported: single selection only
#define LM_QUERYITEMCOUNT PLATFORM_CONSTANT(ULONG, 0x0160)
// mp1: index or LIT_END; mp2: text; result: index.
#define LM_INSERTITEM PLATFORM_CONSTANT(ULONG, 0x0161)
#define LM_SETTOPINDEX PLATFORM_CONSTANT(ULONG, 0x0162)
#define LM_DELETEITEM PLATFORM_CONSTANT(ULONG, 0x0163)  // mp1: index; result: items left
// mp1: index or LIT_NONE; mp2: TRUE to select.
#define LM_SELECTITEM PLATFORM_CONSTANT(ULONG, 0x0164)
#define LM_QUERYSELECTION PLATFORM_CONSTANT(ULONG, 0x0165)  // result: index or LIT_NONE
#define LM_SETITEMTEXT PLATFORM_CONSTANT(ULONG, 0x0166)
#define LM_QUERYITEMTEXTLENGTH PLATFORM_CONSTANT(ULONG, 0x0167)
#define LM_QUERYITEMTEXT PLATFORM_CONSTANT(ULONG, 0x0168)  // mp1: index (low), buffer size (high)
#define LM_SETITEMHANDLE PLATFORM_CONSTANT(ULONG, 0x0169)  // mp1: index; mp2: handle
#define LM_QUERYITEMHANDLE PLATFORM_CONSTANT(ULONG, 0x016A)
#define LM_QUERYTOPINDEX PLATFORM_CONSTANT(ULONG, 0x016D)
#define LM_DELETEALL PLATFORM_CONSTANT(ULONG, 0x016E)
#define LIT_END PLATFORM_CONSTANT(LONG, -1)
#define LIT_NONE PLATFORM_CONSTANT(LONG, -1)
#define LIT_FIRST PLATFORM_CONSTANT(LONG, -1)
#define LIT_ERROR PLATFORM_CONSTANT(LONG, -3)
#define LN_SELECT PLATFORM_CONSTANT(USHORT, 1)
#define LN_ENTER PLATFORM_CONSTANT(USHORT, 5)

// Combo boxes.
#define CBS_DROPDOWNLIST PLATFORM_CONSTANT(ULONG, 0x0004u)
#define CBM_SHOWLIST PLATFORM_CONSTANT(ULONG, 0x0171)  // mp1: TRUE to drop the list down
#define CBM_ISLISTSHOWING PLATFORM_CONSTANT(ULONG, 0x0173)
#define CBN_LBSELECT PLATFORM_CONSTANT(USHORT, 2)
#define CBN_SHOWLIST PLATFORM_CONSTANT(USHORT, 3)

// Spin buttons (numeric).
#define SPBS_NUMERICONLY PLATFORM_CONSTANT(ULONG, 0x00000008u)
#define SPBS_JUSTRIGHT PLATFORM_CONSTANT(ULONG, 0x00000010u)
#define SPBS_FASTSPIN PLATFORM_CONSTANT(ULONG, 0x00000100u)
#define SPBM_SPINUP PLATFORM_CONSTANT(ULONG, 0x0203)  // mp1: steps
#define SPBM_SPINDOWN PLATFORM_CONSTANT(ULONG, 0x0204)
#define SPBM_QUERYVALUE PLATFORM_CONSTANT(ULONG, 0x0205)  // mp1: LONG* for the value
#define SPBM_SETLIMITS PLATFORM_CONSTANT(ULONG, 0x0207)   // mp1: upper; mp2: lower
#define SPBM_SETCURRENTVALUE PLATFORM_CONSTANT(ULONG, 0x0208)
#define SPBM_QUERYLIMITS PLATFORM_CONSTANT(ULONG, 0x0201)  // mp1: LONG* upper; mp2: LONG* lower
#define SPBN_UPARROW PLATFORM_CONSTANT(USHORT, 0x20A)
#define SPBN_DOWNARROW PLATFORM_CONSTANT(USHORT, 0x20B)
#define SPBN_CHANGE PLATFORM_CONSTANT(USHORT, 0x20D)

// Loads dialog template id from the module's resources and creates it, hidden until WM_INITDLG
// has run, with dialogProc as the dialog's window procedure. Controls are children of the dialog,
// owned by it, in the template's order. 0 when the module or template is missing or damaged.
PLATFORM_API HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP dialogProc, HMODULE hmod,
                             ULONG id, PVOID createParams);
// What a dialog procedure passes on: Tab and Shift+Tab between tab stops, arrow keys within a
// group, mnemonics, Enter on the default button, Escape and WM_CLOSE as DID_CANCEL, and any
// WM_COMMAND dismisses (hides) the dialog. Everything else gets the frame's own handling.
PLATFORM_API MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
// Hides the dialog and records the result; the window stays.
PLATFORM_API BOOL WinDismissDlg(HWND hwndDlg, ULONG result);
PLATFORM_API MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2);
PLATFORM_API BOOL WinSetDlgItemText(HWND hwndDlg, ULONG id, PCSZ text);
PLATFORM_API LONG WinQueryDlgItemText(HWND hwndDlg, ULONG id, LONG cch, PSZ buffer);

#ifdef __cplusplus
}  // extern "C"
#endif
