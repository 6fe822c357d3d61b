// Presentation Manager: the window system over the desktop screen. One process of a machine
// hosts the desktop (the first to call WinInitialize); windows and message queues live in that
// process, one queue per thread. Coordinates are PM's: origin at the lower left, y upwards, a
// rectangle's right and top edges exclusive.
#pragma once

#include <platform/errors.h>
#include <platform/export.h>
#include <platform/gpi.h>
#include <platform/os2def.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef ULONG HAB;
typedef ULONG HMQ;
typedef ULONG HPOINTER;
typedef ULONG ERRORID;
typedef HWND* PHWND;

// ---- Parameter packing -------------------------------------------------------------------------
// A message parameter or result is a pointer-sized word that carries a 32-bit value.
static inline MPARAM MPFROMLONG(ULONG v) {
    return PLATFORM_POINTER_CAST(MPARAM, PLATFORM_CAST(uintptr_t, v));
}
static inline MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) {
    return MPFROMLONG(PLATFORM_CAST(ULONG, lo) | PLATFORM_CAST(ULONG, hi) << 16);
}
static inline MPARAM MPFROMHWND(HWND h) {
    return MPFROMLONG(h);
}
static inline ULONG LONGFROMMP(MPARAM mp) {
    return PLATFORM_CAST(ULONG, PLATFORM_POINTER_CAST(uintptr_t, mp));
}
static inline USHORT SHORT1FROMMP(MPARAM mp) {
    return PLATFORM_CAST(USHORT, LONGFROMMP(mp) & 0xFFFF);
}
static inline USHORT SHORT2FROMMP(MPARAM mp) {
    return PLATFORM_CAST(USHORT, LONGFROMMP(mp) >> 16);
}
static inline HWND HWNDFROMMP(MPARAM mp) {
    return LONGFROMMP(mp);
}
static inline MRESULT MRFROMLONG(ULONG v) {
    return PLATFORM_POINTER_CAST(MRESULT, PLATFORM_CAST(uintptr_t, v));
}
static inline ULONG LONGFROMMR(MRESULT mr) {
    return PLATFORM_CAST(ULONG, PLATFORM_POINTER_CAST(uintptr_t, mr));
}
static inline BYTE CHAR4FROMMP(MPARAM mp) {
    return PLATFORM_CAST(BYTE, LONGFROMMP(mp) >> 24);
}
static inline BYTE CHAR3FROMMP(MPARAM mp) {
    return PLATFORM_CAST(BYTE, LONGFROMMP(mp) >> 16);
}

// ---- Special window handles ---------------------------------------------------------------------
#define NULLHANDLE PLATFORM_CONSTANT(HWND, 0)
#define HWND_DESKTOP PLATFORM_CONSTANT(HWND, 1)
#define HWND_OBJECT PLATFORM_CONSTANT(HWND, 2)
#define HWND_TOP PLATFORM_CONSTANT(HWND, 3)
#define HWND_BOTTOM PLATFORM_CONSTANT(HWND, 4)

// ---- Messages -----------------------------------------------------------------------------------
#define WM_NULL PLATFORM_CONSTANT(ULONG, 0x0000)
#define WM_CREATE PLATFORM_CONSTANT(ULONG, 0x0001)
#define WM_DESTROY PLATFORM_CONSTANT(ULONG, 0x0002)
#define WM_ENABLE PLATFORM_CONSTANT(ULONG, 0x0004)
#define WM_SHOW PLATFORM_CONSTANT(ULONG, 0x0005)
#define WM_MOVE PLATFORM_CONSTANT(ULONG, 0x0006)
#define WM_SIZE PLATFORM_CONSTANT(ULONG, 0x0007)
#define WM_ACTIVATE PLATFORM_CONSTANT(ULONG, 0x000D)
#define WM_SETFOCUS PLATFORM_CONSTANT(ULONG, 0x000F)
#define WM_COMMAND PLATFORM_CONSTANT(ULONG, 0x0020)
#define WM_SYSCOMMAND PLATFORM_CONSTANT(ULONG, 0x0021)
#define WM_PAINT PLATFORM_CONSTANT(ULONG, 0x0023)
#define WM_CLOSE PLATFORM_CONSTANT(ULONG, 0x0029)
#define WM_QUIT PLATFORM_CONSTANT(ULONG, 0x002A)
#define WM_FOCUSCHANGE PLATFORM_CONSTANT(ULONG, 0x0043)
#define WM_MOUSEMOVE PLATFORM_CONSTANT(ULONG, 0x0070)
#define WM_BUTTON1DOWN PLATFORM_CONSTANT(ULONG, 0x0071)
#define WM_BUTTON1UP PLATFORM_CONSTANT(ULONG, 0x0072)
#define WM_BUTTON1DBLCLK PLATFORM_CONSTANT(ULONG, 0x0073)
#define WM_BUTTON2DOWN PLATFORM_CONSTANT(ULONG, 0x0074)
#define WM_BUTTON2UP PLATFORM_CONSTANT(ULONG, 0x0075)
#define WM_BUTTON2DBLCLK PLATFORM_CONSTANT(ULONG, 0x0076)
#define WM_BUTTON3DOWN PLATFORM_CONSTANT(ULONG, 0x0077)
#define WM_BUTTON3UP PLATFORM_CONSTANT(ULONG, 0x0078)
#define WM_BUTTON3DBLCLK PLATFORM_CONSTANT(ULONG, 0x0079)
#define WM_CHAR PLATFORM_CONSTANT(ULONG, 0x007A)
#define WM_VRNDISABLED PLATFORM_CONSTANT(ULONG, 0x007E)
#define WM_VRNENABLED PLATFORM_CONSTANT(ULONG, 0x007F)
#define WM_USER PLATFORM_CONSTANT(ULONG, 0x1000)

// WM_SYSCOMMAND commands (first parameter, low 16 bits).
#define SC_SIZE PLATFORM_CONSTANT(USHORT, 0x8000)
#define SC_MOVE PLATFORM_CONSTANT(USHORT, 0x8001)
#define SC_MINIMIZE PLATFORM_CONSTANT(USHORT, 0x8002)
#define SC_MAXIMIZE PLATFORM_CONSTANT(USHORT, 0x8003)
#define SC_CLOSE PLATFORM_CONSTANT(USHORT, 0x8004)
#define SC_RESTORE PLATFORM_CONSTANT(USHORT, 0x8008)

// WM_CHAR: first parameter = flags (bits 0-15), repeat count (16-23), PM scan code (24-31);
// second parameter = character (bits 0-15) and virtual key (16-31).
#define KC_CHAR PLATFORM_CONSTANT(USHORT, 0x0001)
#define KC_VIRTUALKEY PLATFORM_CONSTANT(USHORT, 0x0002)
#define KC_SCANCODE PLATFORM_CONSTANT(USHORT, 0x0004)
#define KC_SHIFT PLATFORM_CONSTANT(USHORT, 0x0008)
#define KC_CTRL PLATFORM_CONSTANT(USHORT, 0x0010)
#define KC_ALT PLATFORM_CONSTANT(USHORT, 0x0020)
#define KC_KEYUP PLATFORM_CONSTANT(USHORT, 0x0040)
#define KC_PREVDOWN PLATFORM_CONSTANT(USHORT, 0x0080)
#define KC_LONEKEY PLATFORM_CONSTANT(USHORT, 0x0100)

#define VK_BUTTON1 PLATFORM_CONSTANT(USHORT, 0x01)
#define VK_BUTTON2 PLATFORM_CONSTANT(USHORT, 0x02)
#define VK_BUTTON3 PLATFORM_CONSTANT(USHORT, 0x03)
#define VK_BREAK PLATFORM_CONSTANT(USHORT, 0x04)
#define VK_BACKSPACE PLATFORM_CONSTANT(USHORT, 0x05)
#define VK_TAB PLATFORM_CONSTANT(USHORT, 0x06)
#define VK_NEWLINE PLATFORM_CONSTANT(USHORT, 0x08)
#define VK_SHIFT PLATFORM_CONSTANT(USHORT, 0x09)
#define VK_CTRL PLATFORM_CONSTANT(USHORT, 0x0A)
#define VK_ALT PLATFORM_CONSTANT(USHORT, 0x0B)
#define VK_PAUSE PLATFORM_CONSTANT(USHORT, 0x0D)
#define VK_CAPSLOCK PLATFORM_CONSTANT(USHORT, 0x0E)
#define VK_ESC PLATFORM_CONSTANT(USHORT, 0x0F)
#define VK_SPACE PLATFORM_CONSTANT(USHORT, 0x10)
#define VK_PAGEUP PLATFORM_CONSTANT(USHORT, 0x11)
#define VK_PAGEDOWN PLATFORM_CONSTANT(USHORT, 0x12)
#define VK_END PLATFORM_CONSTANT(USHORT, 0x13)
#define VK_HOME PLATFORM_CONSTANT(USHORT, 0x14)
#define VK_LEFT PLATFORM_CONSTANT(USHORT, 0x15)
#define VK_UP PLATFORM_CONSTANT(USHORT, 0x16)
#define VK_RIGHT PLATFORM_CONSTANT(USHORT, 0x17)
#define VK_DOWN PLATFORM_CONSTANT(USHORT, 0x18)
#define VK_PRINTSCRN PLATFORM_CONSTANT(USHORT, 0x19)
#define VK_INSERT PLATFORM_CONSTANT(USHORT, 0x1A)
#define VK_DELETE PLATFORM_CONSTANT(USHORT, 0x1B)
#define VK_NUMLOCK PLATFORM_CONSTANT(USHORT, 0x1D)
#define VK_ENTER PLATFORM_CONSTANT(USHORT, 0x1E)
#define VK_F1 PLATFORM_CONSTANT(USHORT, 0x20)  // VK_F1 .. VK_F12 are consecutive

// ---- Window and class styles --------------------------------------------------------------------
#define WS_VISIBLE PLATFORM_CONSTANT(ULONG, 0x80000000u)
#define WS_DISABLED PLATFORM_CONSTANT(ULONG, 0x40000000u)
#define WS_CLIPCHILDREN PLATFORM_CONSTANT(ULONG, 0x20000000u)
#define WS_CLIPSIBLINGS PLATFORM_CONSTANT(ULONG, 0x10000000u)
#define WS_MINIMIZED PLATFORM_CONSTANT(ULONG, 0x01000000u)
#define WS_MAXIMIZED PLATFORM_CONSTANT(ULONG, 0x00800000u)
#define WS_ANIMATE PLATFORM_CONSTANT(ULONG, 0x00400000u)

#define CS_MOVENOTIFY PLATFORM_CONSTANT(ULONG, 0x00000001u)
#define CS_SIZEREDRAW PLATFORM_CONSTANT(ULONG, 0x00000004u)
#define CS_HITTEST PLATFORM_CONSTANT(ULONG, 0x00000008u)
#define CS_PUBLIC PLATFORM_CONSTANT(ULONG, 0x00000010u)

// Frame-creation flags.
#define FCF_TITLEBAR PLATFORM_CONSTANT(ULONG, 0x00000001u)
#define FCF_SYSMENU PLATFORM_CONSTANT(ULONG, 0x00000002u)
#define FCF_MENU PLATFORM_CONSTANT(ULONG, 0x00000004u)
#define FCF_SIZEBORDER PLATFORM_CONSTANT(ULONG, 0x00000008u)
#define FCF_MINBUTTON PLATFORM_CONSTANT(ULONG, 0x00000010u)
#define FCF_MAXBUTTON PLATFORM_CONSTANT(ULONG, 0x00000020u)
#define FCF_MINMAX PLATFORM_CONSTANT(ULONG, 0x00000030u)
#define FCF_DLGBORDER PLATFORM_CONSTANT(ULONG, 0x00000100u)
#define FCF_BORDER PLATFORM_CONSTANT(ULONG, 0x00000200u)
#define FCF_SHELLPOSITION PLATFORM_CONSTANT(ULONG, 0x00000400u)
#define FCF_TASKLIST PLATFORM_CONSTANT(ULONG, 0x00000800u)
#define FCF_ICON PLATFORM_CONSTANT(ULONG, 0x00004000u)
#define FCF_STANDARD PLATFORM_CONSTANT(ULONG, 0x0000CC3Fu)

// Frame metrics in pixels: the sizing border, the thin and dialog borders, and the height of the
// row that holds the system menu, title bar and min/max buttons (and of the menu bar).
#define PM_CX_SIZEBORDER PLATFORM_CONSTANT(LONG, 4)
#define PM_CX_DLGBORDER PLATFORM_CONSTANT(LONG, 3)
#define PM_CX_BORDER PLATFORM_CONSTANT(LONG, 1)
#define PM_CY_TITLEBAR PLATFORM_CONSTANT(LONG, 20)
#define PM_CY_MENU PLATFORM_CONSTANT(LONG, 20)

// Frame control ids.
#define FID_SYSMENU PLATFORM_CONSTANT(ULONG, 0x8002)
#define FID_TITLEBAR PLATFORM_CONSTANT(ULONG, 0x8003)
#define FID_MINMAX PLATFORM_CONSTANT(ULONG, 0x8004)
#define FID_MENU PLATFORM_CONSTANT(ULONG, 0x8005)
#define FID_CLIENT PLATFORM_CONSTANT(ULONG, 0x8008)

// Class of standard frame windows, as a class name; its creation data is a FRAMECDATA.
#define WC_FRAME PLATFORM_CONSTANT(PCSZ, "#1")

typedef struct FRAMECDATA {
    USHORT cb;
    ULONG flCreateFlags;
    USHORT hmodResources;
    USHORT idResources;
} FRAMECDATA;

// ---- Window positions ---------------------------------------------------------------------------
#define SWP_SIZE PLATFORM_CONSTANT(ULONG, 0x0001)
#define SWP_MOVE PLATFORM_CONSTANT(ULONG, 0x0002)
#define SWP_ZORDER PLATFORM_CONSTANT(ULONG, 0x0004)
#define SWP_SHOW PLATFORM_CONSTANT(ULONG, 0x0008)
#define SWP_HIDE PLATFORM_CONSTANT(ULONG, 0x0010)
#define SWP_NOREDRAW PLATFORM_CONSTANT(ULONG, 0x0020)
#define SWP_NOADJUST PLATFORM_CONSTANT(ULONG, 0x0040)
#define SWP_ACTIVATE PLATFORM_CONSTANT(ULONG, 0x0080)
#define SWP_DEACTIVATE PLATFORM_CONSTANT(ULONG, 0x0100)
#define SWP_MINIMIZE PLATFORM_CONSTANT(ULONG, 0x0400)
#define SWP_MAXIMIZE PLATFORM_CONSTANT(ULONG, 0x0800)
#define SWP_RESTORE PLATFORM_CONSTANT(ULONG, 0x1000)

typedef struct SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
} SWP;
typedef SWP* PSWP;

// WinQueryWindow relations.
#define QW_NEXT PLATFORM_CONSTANT(LONG, 0)
#define QW_PREV PLATFORM_CONSTANT(LONG, 1)
#define QW_TOP PLATFORM_CONSTANT(LONG, 2)
#define QW_BOTTOM PLATFORM_CONSTANT(LONG, 3)
#define QW_OWNER PLATFORM_CONSTANT(LONG, 4)
#define QW_PARENT PLATFORM_CONSTANT(LONG, 5)

// Window words beyond the class's own bytes.
#define QWL_USER PLATFORM_CONSTANT(LONG, 0)
#define QWL_STYLE PLATFORM_CONSTANT(LONG, -2)

// ---- Messages and queues ------------------------------------------------------------------------
typedef struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
} QMSG;
typedef QMSG* PQMSG;

#define PM_NOREMOVE PLATFORM_CONSTANT(ULONG, 0x0000)
#define PM_REMOVE PLATFORM_CONSTANT(ULONG, 0x0001)

// ---- Pointer, alarms, system values -------------------------------------------------------------
#define SPTR_ARROW PLATFORM_CONSTANT(LONG, 1)
#define SPTR_TEXT PLATFORM_CONSTANT(LONG, 2)
#define SPTR_WAIT PLATFORM_CONSTANT(LONG, 3)
#define SPTR_SIZE PLATFORM_CONSTANT(LONG, 4)
#define SPTR_MOVE PLATFORM_CONSTANT(LONG, 5)
#define SPTR_SIZENWSE PLATFORM_CONSTANT(LONG, 6)
#define SPTR_SIZENESW PLATFORM_CONSTANT(LONG, 7)
#define SPTR_SIZEWE PLATFORM_CONSTANT(LONG, 8)
#define SPTR_SIZENS PLATFORM_CONSTANT(LONG, 9)

#define WA_WARNING PLATFORM_CONSTANT(ULONG, 0)
#define WA_NOTE PLATFORM_CONSTANT(ULONG, 1)
#define WA_ERROR PLATFORM_CONSTANT(ULONG, 2)

#define SV_CXSCREEN PLATFORM_CONSTANT(LONG, 20)
#define SV_CYSCREEN PLATFORM_CONSTANT(LONG, 21)

// ---- Errors (WinGetLastError: severity in the high word, code in the low word) ------------------
#define SEVERITY_ERROR PLATFORM_CONSTANT(ULONG, 0x0004)
#define PMERR_INVALID_HWND PLATFORM_CONSTANT(ERRORID, 0x1001)
#define PMERR_INVALID_HMQ PLATFORM_CONSTANT(ERRORID, 0x1002)
#define PMERR_PARAMETER_OUT_OF_RANGE PLATFORM_CONSTANT(ERRORID, 0x1003)
#define PMERR_INVALID_FLAG PLATFORM_CONSTANT(ERRORID, 0x1019)
#define PMERR_NO_MSG_QUEUE PLATFORM_CONSTANT(ERRORID, 0x1036)
#define PMERR_NOT_IN_A_PM_SESSION PLATFORM_CONSTANT(ERRORID, 0x1051)
#define PMERR_MSG_QUEUE_ALREADY_EXISTS PLATFORM_CONSTANT(ERRORID, 0x1052)
#define PMERR_INVALID_HAB PLATFORM_CONSTANT(ERRORID, 0x1053)
// The window belongs to another thread.
#define PMERR_WRONG_THREAD PLATFORM_CONSTANT(ERRORID, 0x1054)
#define PMERR_QUEUE_FULL PLATFORM_CONSTANT(ERRORID, 0x1055)
#define PMERR_CLASS_NOT_FOUND PLATFORM_CONSTANT(ERRORID, 0x1056)
#define PMERR_CREATE_REFUSED PLATFORM_CONSTANT(ERRORID, 0x1057)  // WM_CREATE returned nonzero
#define PMERR_RECEIVER_GONE PLATFORM_CONSTANT(ERRORID, 0x1058)  // the queue of a sent message ended
#define PMERR_INVALID_HPS PLATFORM_CONSTANT(ERRORID, 0x207F)
#define PMERR_INVALID_HRGN PLATFORM_CONSTANT(ERRORID, 0x2080)
#define PMERR_INV_RECT PLATFORM_CONSTANT(ERRORID, 0x2081)
#define PMERR_INV_HDC PLATFORM_CONSTANT(ERRORID, 0x2082)
#define PMERR_INV_DC_TYPE PLATFORM_CONSTANT(ERRORID, 0x2083)  // not a memory device context
#define PMERR_HDC_BUSY PLATFORM_CONSTANT(ERRORID, 0x2084)     // it still has a presentation space
// A bitmap header that does not add up.
#define PMERR_INV_INFO_TABLE PLATFORM_CONSTANT(ERRORID, 0x2085)
#define PMERR_INV_BITMAP_DIMENSION PLATFORM_CONSTANT(ERRORID, 0x2086)
#define PMERR_INSUFFICIENT_MEMORY PLATFORM_CONSTANT(ERRORID, 0x2087)
#define PMERR_INV_HBITMAP PLATFORM_CONSTANT(ERRORID, 0x2088)
#define PMERR_CLIPBRD_NOT_OPEN PLATFORM_CONSTANT(ERRORID, 0x1059)  // not open on the calling thread
#define PMERR_CLIPBRD_BUSY PLATFORM_CONSTANT(ERRORID, 0x105A)      // open on another thread
#define PMERR_INV_CLIPBRD_FORMAT PLATFORM_CONSTANT(ERRORID, 0x105B)
#define PMERR_DESKTOP_TAKEN PLATFORM_CONSTANT(ERRORID, 0x10F0)  // another process hosts the desktop
// No such resource in the module.
#define PMERR_RESOURCE_NOT_FOUND PLATFORM_CONSTANT(ERRORID, 0x100A)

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
#define CF_BITMAP PLATFORM_CONSTANT(ULONG, 2)
#define CFI_HANDLE PLATFORM_CONSTANT(ULONG, 0x0200)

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

#ifdef __cplusplus
}  // extern "C"
#endif

// Dialogs and their controls.
#include <platform/pm_dialogs.h>
