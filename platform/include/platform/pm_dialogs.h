// Presentation Manager dialogs and their controls: loading a dialog template from a module's
// resources, the default dialog procedure (keyboard navigation, dismissal) and the messages of
// the standard control classes. Include <platform/pm.h>, which includes this after PFNWP.
#pragma once

#include <platform/export.h>
#include <platform/os2def.h>

extern "C" {

// ---- Dialog messages ----------------------------------------------------------------------------
inline constexpr ULONG WM_CONTROL = 0x0030;  // mp1: id (low), notification (high); mp2: control
inline constexpr ULONG WM_INITDLG = 0x003B;  // mp1: the focus window; mp2: creation parameters

// WM_COMMAND's second parameter: where the command came from (low word), pointer (high word).
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;
inline constexpr USHORT CMDSRC_OTHER = 0;

inline constexpr USHORT DID_OK = 1;
inline constexpr USHORT DID_CANCEL = 2;

// ---- Control classes ----------------------------------------------------------------------------
#define WC_COMBOBOX ((PCSZ) "#2")
#define WC_BUTTON ((PCSZ) "#3")
#define WC_STATIC ((PCSZ) "#5")
#define WC_LISTBOX ((PCSZ) "#7")
#define WC_SPINBUTTON ((PCSZ) "#32")

// Styles shared by controls.
inline constexpr ULONG WS_GROUP = 0x00010000u;
inline constexpr ULONG WS_TABSTOP = 0x00020000u;

// Static text.
inline constexpr ULONG SS_TEXT = 0x0001u;
inline constexpr ULONG DT_LEFT = 0x0000u;
inline constexpr ULONG DT_CENTER = 0x0100u;

// Buttons.
inline constexpr ULONG BS_PUSHBUTTON = 0x0000u;
inline constexpr ULONG BS_CHECKBOX = 0x0001u;
inline constexpr ULONG BS_AUTOCHECKBOX = 0x0002u;
inline constexpr ULONG BS_RADIOBUTTON = 0x0003u;
inline constexpr ULONG BS_AUTORADIOBUTTON = 0x0004u;
inline constexpr ULONG BS_PRIMARYSTYLES = 0x000Fu;
inline constexpr ULONG BS_DEFAULT = 0x0400u;

inline constexpr ULONG BM_CLICK = 0x0120;       // mp1: TRUE to click without the pointer
inline constexpr ULONG BM_QUERYCHECK = 0x0124;  // result: 0 unchecked, 1 checked
inline constexpr ULONG BM_SETCHECK = 0x0125;    // mp1: 0 or 1; result: the previous state
inline constexpr ULONG BM_SETDEFAULT = 0x0127;  // mp1: TRUE makes it the default button
inline constexpr USHORT BN_CLICKED = 1;
inline constexpr USHORT BN_DBLCLICKED = 2;

// List boxes; combo boxes take the same item messages.
inline constexpr ULONG LS_MULTIPLESEL = 0x0001u;  // not supported: single selection only
inline constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
inline constexpr ULONG LM_INSERTITEM = 0x0161;  // mp1: index or LIT_END; mp2: text; result: index
inline constexpr ULONG LM_SETTOPINDEX = 0x0162;
inline constexpr ULONG LM_DELETEITEM = 0x0163;      // mp1: index; result: items left
inline constexpr ULONG LM_SELECTITEM = 0x0164;      // mp1: index or LIT_NONE; mp2: TRUE to select
inline constexpr ULONG LM_QUERYSELECTION = 0x0165;  // result: index or LIT_NONE
inline constexpr ULONG LM_SETITEMTEXT = 0x0166;
inline constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
inline constexpr ULONG LM_QUERYITEMTEXT = 0x0168;  // mp1: index (low), buffer size (high)
inline constexpr ULONG LM_SETITEMHANDLE = 0x0169;  // mp1: index; mp2: handle
inline constexpr ULONG LM_QUERYITEMHANDLE = 0x016A;
inline constexpr ULONG LM_QUERYTOPINDEX = 0x016D;
inline constexpr ULONG LM_DELETEALL = 0x016E;
inline constexpr LONG LIT_END = -1;
inline constexpr LONG LIT_NONE = -1;
inline constexpr LONG LIT_FIRST = -1;
inline constexpr LONG LIT_ERROR = -3;
inline constexpr USHORT LN_SELECT = 1;
inline constexpr USHORT LN_ENTER = 5;

// Combo boxes.
inline constexpr ULONG CBS_DROPDOWNLIST = 0x0004u;
inline constexpr ULONG CBM_SHOWLIST = 0x0171;  // mp1: TRUE to drop the list down
inline constexpr ULONG CBM_ISLISTSHOWING = 0x0173;
inline constexpr USHORT CBN_LBSELECT = 2;
inline constexpr USHORT CBN_SHOWLIST = 3;

// Spin buttons (numeric).
inline constexpr ULONG SPBS_NUMERICONLY = 0x00000008u;
inline constexpr ULONG SPBS_JUSTRIGHT = 0x00000010u;
inline constexpr ULONG SPBS_FASTSPIN = 0x00000100u;
inline constexpr ULONG SPBM_SPINUP = 0x0203;  // mp1: steps
inline constexpr ULONG SPBM_SPINDOWN = 0x0204;
inline constexpr ULONG SPBM_QUERYVALUE = 0x0205;  // mp1: LONG* for the value
inline constexpr ULONG SPBM_SETLIMITS = 0x0207;   // mp1: upper; mp2: lower
inline constexpr ULONG SPBM_SETCURRENTVALUE = 0x0208;
inline constexpr ULONG SPBM_QUERYLIMITS = 0x0201;  // mp1: LONG* upper; mp2: LONG* lower
inline constexpr USHORT SPBN_UPARROW = 0x20A;
inline constexpr USHORT SPBN_DOWNARROW = 0x20B;
inline constexpr USHORT SPBN_CHANGE = 0x20D;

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

}  // extern "C"
