// Presentation Manager: the window system over the desktop screen. One process of a machine
// hosts the desktop (the first to call WinInitialize); windows and message queues live in that
// process, one queue per thread. Coordinates are PM's: origin at the lower left, y upwards, a
// rectangle's right and top edges exclusive.
#pragma once

#include <platform/errors.h>
#include <platform/export.h>
#include <platform/gpi.h>
#include <platform/os2def.h>

extern "C" {

using HAB = ULONG;
using HMQ = ULONG;
using HPOINTER = ULONG;
using ERRORID = ULONG;
using PHWND = HWND*;
using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- Parameter packing -------------------------------------------------------------------------
inline MPARAM MPFROMLONG(ULONG v) {
    return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(v));
}
inline MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) {
    return MPFROMLONG(static_cast<ULONG>(lo) | static_cast<ULONG>(hi) << 16);
}
inline MPARAM MPFROMHWND(HWND h) {
    return MPFROMLONG(h);
}
inline ULONG LONGFROMMP(MPARAM mp) {
    return static_cast<ULONG>(reinterpret_cast<uintptr_t>(mp));
}
inline USHORT SHORT1FROMMP(MPARAM mp) {
    return static_cast<USHORT>(LONGFROMMP(mp) & 0xFFFF);
}
inline USHORT SHORT2FROMMP(MPARAM mp) {
    return static_cast<USHORT>(LONGFROMMP(mp) >> 16);
}
inline HWND HWNDFROMMP(MPARAM mp) {
    return LONGFROMMP(mp);
}
inline MRESULT MRFROMLONG(ULONG v) {
    return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(v));
}
inline ULONG LONGFROMMR(MRESULT mr) {
    return static_cast<ULONG>(reinterpret_cast<uintptr_t>(mr));
}
inline BYTE CHAR4FROMMP(MPARAM mp) {
    return static_cast<BYTE>(LONGFROMMP(mp) >> 24);
}
inline BYTE CHAR3FROMMP(MPARAM mp) {
    return static_cast<BYTE>(LONGFROMMP(mp) >> 16);
}

// ---- Special window handles ---------------------------------------------------------------------
inline constexpr HWND NULLHANDLE = 0;
inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;

// ---- Messages -----------------------------------------------------------------------------------
inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ENABLE = 0x0004;
inline constexpr ULONG WM_SHOW = 0x0005;
inline constexpr ULONG WM_MOVE = 0x0006;
inline constexpr ULONG WM_SIZE = 0x0007;
inline constexpr ULONG WM_ACTIVATE = 0x000D;
inline constexpr ULONG WM_SETFOCUS = 0x000F;
inline constexpr ULONG WM_COMMAND = 0x0020;
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_FOCUSCHANGE = 0x0043;
inline constexpr ULONG WM_MOUSEMOVE = 0x0070;
inline constexpr ULONG WM_BUTTON1DOWN = 0x0071;
inline constexpr ULONG WM_BUTTON1UP = 0x0072;
inline constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
inline constexpr ULONG WM_BUTTON2DOWN = 0x0074;
inline constexpr ULONG WM_BUTTON2UP = 0x0075;
inline constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
inline constexpr ULONG WM_BUTTON3DOWN = 0x0077;
inline constexpr ULONG WM_BUTTON3UP = 0x0078;
inline constexpr ULONG WM_BUTTON3DBLCLK = 0x0079;
inline constexpr ULONG WM_CHAR = 0x007A;
inline constexpr ULONG WM_VRNDISABLED = 0x007E;
inline constexpr ULONG WM_VRNENABLED = 0x007F;
inline constexpr ULONG WM_USER = 0x1000;

// WM_SYSCOMMAND commands (first parameter, low 16 bits).
inline constexpr USHORT SC_SIZE = 0x8000;
inline constexpr USHORT SC_MOVE = 0x8001;
inline constexpr USHORT SC_MINIMIZE = 0x8002;
inline constexpr USHORT SC_MAXIMIZE = 0x8003;
inline constexpr USHORT SC_CLOSE = 0x8004;
inline constexpr USHORT SC_RESTORE = 0x8008;

// WM_CHAR: first parameter = flags (bits 0-15), repeat count (16-23), PM scan code (24-31);
// second parameter = character (bits 0-15) and virtual key (16-31).
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
inline constexpr USHORT KC_KEYUP = 0x0040;
inline constexpr USHORT KC_PREVDOWN = 0x0080;
inline constexpr USHORT KC_LONEKEY = 0x0100;

inline constexpr USHORT VK_BUTTON1 = 0x01;
inline constexpr USHORT VK_BUTTON2 = 0x02;
inline constexpr USHORT VK_BUTTON3 = 0x03;
inline constexpr USHORT VK_BREAK = 0x04;
inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
inline constexpr USHORT VK_NEWLINE = 0x08;
inline constexpr USHORT VK_SHIFT = 0x09;
inline constexpr USHORT VK_CTRL = 0x0A;
inline constexpr USHORT VK_ALT = 0x0B;
inline constexpr USHORT VK_PAUSE = 0x0D;
inline constexpr USHORT VK_CAPSLOCK = 0x0E;
inline constexpr USHORT VK_ESC = 0x0F;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_PRINTSCRN = 0x19;
inline constexpr USHORT VK_INSERT = 0x1A;
inline constexpr USHORT VK_DELETE = 0x1B;
inline constexpr USHORT VK_NUMLOCK = 0x1D;
inline constexpr USHORT VK_ENTER = 0x1E;
inline constexpr USHORT VK_F1 = 0x20;  // VK_F1 .. VK_F12 are consecutive

// ---- Window and class styles --------------------------------------------------------------------
inline constexpr ULONG WS_VISIBLE = 0x80000000u;
inline constexpr ULONG WS_DISABLED = 0x40000000u;
inline constexpr ULONG WS_CLIPCHILDREN = 0x20000000u;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000u;
inline constexpr ULONG WS_MINIMIZED = 0x01000000u;
inline constexpr ULONG WS_MAXIMIZED = 0x00800000u;
inline constexpr ULONG WS_ANIMATE = 0x00400000u;

inline constexpr ULONG CS_MOVENOTIFY = 0x00000001u;
inline constexpr ULONG CS_SIZEREDRAW = 0x00000004u;
inline constexpr ULONG CS_HITTEST = 0x00000008u;
inline constexpr ULONG CS_PUBLIC = 0x00000010u;

// Frame-creation flags.
inline constexpr ULONG FCF_TITLEBAR = 0x00000001u;
inline constexpr ULONG FCF_SYSMENU = 0x00000002u;
inline constexpr ULONG FCF_MENU = 0x00000004u;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008u;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010u;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020u;
inline constexpr ULONG FCF_MINMAX = 0x00000030u;
inline constexpr ULONG FCF_DLGBORDER = 0x00000100u;
inline constexpr ULONG FCF_BORDER = 0x00000200u;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400u;
inline constexpr ULONG FCF_TASKLIST = 0x00000800u;
inline constexpr ULONG FCF_ICON = 0x00004000u;
inline constexpr ULONG FCF_STANDARD = 0x0000CC3Fu;

// Frame metrics in pixels: the sizing border, the thin and dialog borders, and the height of the
// row that holds the system menu, title bar and min/max buttons (and of the menu bar).
inline constexpr LONG PM_CX_SIZEBORDER = 4;
inline constexpr LONG PM_CX_DLGBORDER = 3;
inline constexpr LONG PM_CX_BORDER = 1;
inline constexpr LONG PM_CY_TITLEBAR = 20;
inline constexpr LONG PM_CY_MENU = 20;

// Frame control ids.
inline constexpr ULONG FID_SYSMENU = 0x8002;
inline constexpr ULONG FID_TITLEBAR = 0x8003;
inline constexpr ULONG FID_MINMAX = 0x8004;
inline constexpr ULONG FID_MENU = 0x8005;
inline constexpr ULONG FID_CLIENT = 0x8008;

// Class of standard frame windows, as a class name; its creation data is a FRAMECDATA.
#define WC_FRAME ((PCSZ) "#1")

struct FRAMECDATA {
    USHORT cb;
    ULONG flCreateFlags;
    USHORT hmodResources;
    USHORT idResources;
};

// ---- Window positions ---------------------------------------------------------------------------
inline constexpr ULONG SWP_SIZE = 0x0001;
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;
inline constexpr ULONG SWP_NOREDRAW = 0x0020;
inline constexpr ULONG SWP_NOADJUST = 0x0040;
inline constexpr ULONG SWP_ACTIVATE = 0x0080;
inline constexpr ULONG SWP_DEACTIVATE = 0x0100;
inline constexpr ULONG SWP_MINIMIZE = 0x0400;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800;
inline constexpr ULONG SWP_RESTORE = 0x1000;

struct SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
};
using PSWP = SWP*;

// WinQueryWindow relations.
inline constexpr LONG QW_NEXT = 0;
inline constexpr LONG QW_PREV = 1;
inline constexpr LONG QW_TOP = 2;
inline constexpr LONG QW_BOTTOM = 3;
inline constexpr LONG QW_OWNER = 4;
inline constexpr LONG QW_PARENT = 5;

// Window words beyond the class's own bytes.
inline constexpr LONG QWL_USER = 0;
inline constexpr LONG QWL_STYLE = -2;

// ---- Messages and queues ------------------------------------------------------------------------
struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
};
using PQMSG = QMSG*;

inline constexpr ULONG PM_NOREMOVE = 0x0000;
inline constexpr ULONG PM_REMOVE = 0x0001;

// ---- Pointer, alarms, system values -------------------------------------------------------------
inline constexpr LONG SPTR_ARROW = 1;
inline constexpr LONG SPTR_TEXT = 2;
inline constexpr LONG SPTR_WAIT = 3;
inline constexpr LONG SPTR_SIZE = 4;
inline constexpr LONG SPTR_MOVE = 5;
inline constexpr LONG SPTR_SIZENWSE = 6;
inline constexpr LONG SPTR_SIZENESW = 7;
inline constexpr LONG SPTR_SIZEWE = 8;
inline constexpr LONG SPTR_SIZENS = 9;

inline constexpr ULONG WA_WARNING = 0;
inline constexpr ULONG WA_NOTE = 1;
inline constexpr ULONG WA_ERROR = 2;

inline constexpr LONG SV_CXSCREEN = 20;
inline constexpr LONG SV_CYSCREEN = 21;

// ---- Errors (WinGetLastError: severity in the high word, code in the low word) ------------------
inline constexpr ULONG SEVERITY_ERROR = 0x0004;
inline constexpr ERRORID PMERR_INVALID_HWND = 0x1001;
inline constexpr ERRORID PMERR_INVALID_HMQ = 0x1002;
inline constexpr ERRORID PMERR_PARAMETER_OUT_OF_RANGE = 0x1003;
inline constexpr ERRORID PMERR_INVALID_FLAG = 0x1019;
inline constexpr ERRORID PMERR_NO_MSG_QUEUE = 0x1036;
inline constexpr ERRORID PMERR_NOT_IN_A_PM_SESSION = 0x1051;
inline constexpr ERRORID PMERR_MSG_QUEUE_ALREADY_EXISTS = 0x1052;
inline constexpr ERRORID PMERR_INVALID_HAB = 0x1053;
inline constexpr ERRORID PMERR_WRONG_THREAD = 0x1054;  // the window belongs to another thread
inline constexpr ERRORID PMERR_QUEUE_FULL = 0x1055;
inline constexpr ERRORID PMERR_CLASS_NOT_FOUND = 0x1056;
inline constexpr ERRORID PMERR_CREATE_REFUSED = 0x1057;  // WM_CREATE returned nonzero
inline constexpr ERRORID PMERR_RECEIVER_GONE = 0x1058;   // the queue of a sent message ended
inline constexpr ERRORID PMERR_INVALID_HPS = 0x207F;
inline constexpr ERRORID PMERR_INVALID_HRGN = 0x2080;
inline constexpr ERRORID PMERR_INV_RECT = 0x2081;
inline constexpr ERRORID PMERR_INV_HDC = 0x2082;
inline constexpr ERRORID PMERR_INV_DC_TYPE = 0x2083;     // not a memory device context
inline constexpr ERRORID PMERR_HDC_BUSY = 0x2084;        // it still has a presentation space
inline constexpr ERRORID PMERR_INV_INFO_TABLE = 0x2085;  // a bitmap header that does not add up
inline constexpr ERRORID PMERR_INV_BITMAP_DIMENSION = 0x2086;
inline constexpr ERRORID PMERR_INSUFFICIENT_MEMORY = 0x2087;
inline constexpr ERRORID PMERR_INV_HBITMAP = 0x2088;
inline constexpr ERRORID PMERR_CLIPBRD_NOT_OPEN = 0x1059;  // not open on the calling thread
inline constexpr ERRORID PMERR_CLIPBRD_BUSY = 0x105A;      // open on another thread
inline constexpr ERRORID PMERR_INV_CLIPBRD_FORMAT = 0x105B;
inline constexpr ERRORID PMERR_DESKTOP_TAKEN = 0x10F0;       // another process hosts the desktop
inline constexpr ERRORID PMERR_RESOURCE_NOT_FOUND = 0x100A;  // no such resource in the module

// ---- Anchor blocks ------------------------------------------------------------------------------
// Initialises PM for the calling thread. The first process of the machine to call it hosts the
// desktop; in any other process it fails (0, the reason on stderr and in WinGetLastError(0)).
PLATFORM_API HAB WinInitialize(ULONG options);
// Ends PM for the calling thread (its message queue, if any, goes too).
PLATFORM_API BOOL WinTerminate(HAB hab);
// The anchor block of the thread that created the window; 0 for no window.
PLATFORM_API HAB WinQueryAnchorBlock(HWND hwnd);
// The calling thread's last PM error, which is then cleared; 0 when there is none.
PLATFORM_API ERRORID WinGetLastError(HAB hab);

// ---- Message queues -----------------------------------------------------------------------------
PLATFORM_API HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
PLATFORM_API BOOL WinDestroyMsgQueue(HMQ hmq);
// Waits for the next message of the thread's queue (sent messages are handled meanwhile).
// FALSE for WM_QUIT, and when the thread is killed (DosKillThread).
PLATFORM_API BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);
PLATFORM_API BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast,
                             ULONG fl);
PLATFORM_API MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
// From any thread. FALSE when the window does not exist or its queue is full.
PLATFORM_API BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
PLATFORM_API BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
// On the window's own thread a direct call; from another thread it waits for the answer,
// handling messages sent to the calling thread meanwhile. 0 when the receiver's queue ends.
PLATFORM_API MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- Classes and windows ------------------------------------------------------------------------
PLATFORM_API BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP proc, ULONG style,
                                   ULONG cbWindowData);
PLATFORM_API MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
PLATFORM_API HWND WinCreateWindow(HWND hwndParent, PCSZ className, PCSZ text, ULONG style, LONG x,
                                  LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind,
                                  ULONG id, PVOID ctlData, PVOID presParams);
// A frame window with the controls that *flCreateFlags asks for and, when clientClass is given,
// a client window (id FID_CLIENT) of that class. 0 when the client refuses its WM_CREATE.
PLATFORM_API HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG flCreateFlags,
                                     PCSZ clientClass, PCSZ title, ULONG clientStyle,
                                     HMODULE resources, ULONG id, PHWND phwndClient);
// Destroys the window and its children; only on the window's own thread.
PLATFORM_API BOOL WinDestroyWindow(HWND hwnd);
PLATFORM_API BOOL WinIsWindow(HAB hab, HWND hwnd);
PLATFORM_API BOOL WinIsWindowVisible(HWND hwnd);
PLATFORM_API HWND WinQueryWindow(HWND hwnd, LONG cmd);
PLATFORM_API HWND WinWindowFromID(HWND hwndParent, ULONG id);
PLATFORM_API HWND WinWindowFromPoint(HWND hwnd, PPOINTL pptl, BOOL children);
PLATFORM_API HWND WinQueryDesktopWindow(HAB hab, ULONG hdc);
PLATFORM_API LONG WinQueryWindowText(HWND hwnd, LONG cch, PSZ buffer);
PLATFORM_API BOOL WinSetWindowText(HWND hwnd, PCSZ text);
PLATFORM_API ULONG WinQueryWindowULong(HWND hwnd, LONG index);
PLATFORM_API BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value);
PLATFORM_API BOOL WinEnableWindow(HWND hwnd, BOOL enable);
PLATFORM_API LONG WinQuerySysValue(HWND hwndDesktop, LONG index);

// ---- Position, size, z-order --------------------------------------------------------------------
PLATFORM_API BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx,
                                  LONG cy, ULONG fl);
PLATFORM_API BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
PLATFORM_API BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
PLATFORM_API BOOL WinShowWindow(HWND hwnd, BOOL show);
PLATFORM_API BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL pptl, LONG count);
// fClient TRUE: *prcl is a client rectangle, turned into its frame rectangle; FALSE: the reverse.
PLATFORM_API BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient);
// From now on the window gets WM_VRNDISABLED before and WM_VRNENABLED after every change of its
// visible region.
PLATFORM_API BOOL WinSetVisibleRegionNotify(HWND hwnd, BOOL enable);

// ---- Focus and activation -----------------------------------------------------------------------
PLATFORM_API BOOL WinSetFocus(HWND hwndDesktop, HWND hwnd);
PLATFORM_API HWND WinQueryFocus(HWND hwndDesktop);
PLATFORM_API HWND WinQueryActiveWindow(HWND hwndDesktop);

// ---- Painting -----------------------------------------------------------------------------------
PLATFORM_API BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL includeChildren);
PLATFORM_API BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL includeChildren);
PLATFORM_API BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl);
PLATFORM_API HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
PLATFORM_API BOOL WinEndPaint(HPS hps);
PLATFORM_API HPS WinGetPS(HWND hwnd);
PLATFORM_API BOOL WinReleasePS(HPS hps);
// Fills hrgn with the window's visible region in window coordinates; RGN_NULL, RGN_RECT,
// RGN_COMPLEX, or RGN_ERROR.
PLATFORM_API LONG WinQueryVisibleRegion(HWND hwnd, HRGN hrgn);

// ---- Pointer and capture ------------------------------------------------------------------------
PLATFORM_API BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);
PLATFORM_API BOOL WinSetPointerPos(HWND hwndDesktop, LONG x, LONG y);
PLATFORM_API HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG id, BOOL copy);
// No pointer (0) hides it.
PLATFORM_API BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptr);
PLATFORM_API HPOINTER WinQueryPointer(HWND hwndDesktop);
// All pointer messages go to hwnd; NULLHANDLE ends the capture.
PLATFORM_API BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);
PLATFORM_API HWND WinQueryCapture(HWND hwndDesktop);

// ---- Alarms -------------------------------------------------------------------------------------
// Counted machine-wide (platform/desktop.h); a presenter may flash.
PLATFORM_API BOOL WinAlarm(HWND hwndDesktop, ULONG type);

// ---- Clipboard
// ------------------------------------------------------------------------------------------------
// The machine's clipboard: one bitmap that any process of the machine can read
// (<platform/clipboard_image.h>). A thread opens it, changes it and closes it again; while it is
// open there, other threads' WinOpenClipbrd fails at once (PMERR_CLIPBRD_BUSY) rather than
// waiting, unless the thread that opened it belongs to a process that has ended.
inline constexpr ULONG CF_BITMAP = 2;
inline constexpr ULONG CFI_HANDLE = 0x0200;

PLATFORM_API BOOL WinOpenClipbrd(HAB hab);
PLATFORM_API BOOL WinCloseClipbrd(HAB hab);
// Deletes what the clipboard holds; the clipboard must be open on this thread.
PLATFORM_API BOOL WinEmptyClipbrd(HAB hab);
// The window that owns the clipboard's contents (NULLHANDLE: none); open on this thread.
PLATFORM_API BOOL WinSetClipbrdOwner(HAB hab, HWND hwnd);
PLATFORM_API HWND WinQueryClipbrdOwner(HAB hab);
// Puts a bitmap this process made (CF_BITMAP, CFI_HANDLE) on the open clipboard, in place of
// any bitmap there; the clipboard owns it from then on and deletes it when it is emptied.
PLATFORM_API BOOL WinSetClipbrdData(HAB hab, ULONG data, ULONG format, ULONG formatInfo);
// The bitmap handle on the open clipboard (CF_BITMAP), 0 when it holds none.
PLATFORM_API ULONG WinQueryClipbrdData(HAB hab, ULONG format);

}  // extern "C"

// Dialogs and their controls.
#include <platform/pm_dialogs.h>
