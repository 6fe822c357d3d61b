// A frame's system menu: a popup of PM's menu class below the system-menu button, holding the
// pointer captured until an item is chosen (a WM_SYSCOMMAND to the frame) or the menu is
// dismissed by a press outside it.
#include "frame_layout.h"
#include "internal/pm_layout.h"
#include "internal/pm_menus.h"
#include "internal/pm_state.h"
#include "internal/pm_window_painting.h"

namespace platform::pm {
namespace {

// Opens a frame's system menu as a popup owned by the frame and then runs it from the popup's
// window procedure. Opening builds the items from the frame's flags and state, places the window
// and takes the capture, so presses outside the menu reach menuProc too. From there a point is
// turned into an item index, which drives the highlight and the choice. The lock is held in short
// blocks and released before the Win calls.
constexpr LONG kMenuWidth = 140;

POINTL pointOf(MPARAM mp) {
    // The signed casts matter: under capture a point left of or below the menu has negative
    // coordinates.
    return {static_cast<SHORT>(SHORT1FROMMP(mp)), static_cast<SHORT>(SHORT2FROMMP(mp))};
}

// The item under a point in menu coordinates; -1 for none.
int itemAt(HWND menu, POINTL p) {
    State& s = state();
    std::lock_guard guard(s.lock);
    const Node* n = s.layout.find(menu);
    Window* w = s.window(menu);
    if (!n || !w || p.x < 0 || p.x >= n->cx || p.y < 0 || p.y >= n->cy) return -1;
    // Items count from the top while y counts from the bottom. In a menu 82 high, y = 50 gives 31
    // / 20, item 1; y = 0 gives 81 / 20 = 4, past the last of four items, so -1.
    LONG fromTop = n->cy - 1 - p.y;
    int i = static_cast<int>(fromTop / menuItemHeight());
    return i < static_cast<int>(w->menu.size()) ? i : -1;
}

bool inside(HWND menu, POINTL p) {
    RECTL r{};
    WinQueryWindowRect(menu, &r);
    return inRect(r, p);
}

void dismiss(HWND menu) {
    // Releases the capture only if the menu still holds it, so one taken by another window stays.
    if (WinQueryCapture(HWND_DESKTOP) == menu) WinSetCapture(HWND_DESKTOP, 0);
    WinDestroyWindow(menu);
}

}  // namespace

void openSystemMenu(HWND frame) {
    State& s = state();
    std::vector<MenuItem> items;
    LONG x = 0, top = 0, screenCy = 0;
    {
        std::lock_guard guard(s.lock);
        const Node* n = s.layout.find(frame);
        if (!n) return;
        POINTL o = absoluteOrigin(s.layout, frame);
        FrameParts parts = frameParts(n->frameFlags, n->cx, n->cy);
        x = o.x + parts.sysMenu.xLeft;
        top = o.y + parts.sysMenu.yBottom;
        screenCy = s.screenCy;
        bool minmax = n->minimized || n->maximized;
        items = {{"Restore", SC_RESTORE, minmax},
                 {"Minimize", SC_MINIMIZE, (n->frameFlags & FCF_MINBUTTON) && !n->minimized},
                 {"Maximize", SC_MAXIMIZE, (n->frameFlags & FCF_MAXBUTTON) && !n->maximized},
                 {"Close", SC_CLOSE, true}};
    }
    // Four items of 20 plus one pixel of outline at top and bottom make 82.
    LONG cy = static_cast<LONG>(items.size()) * menuItemHeight() + 2;
    LONG y = top - cy;
    // y is the menu's lower edge. With top at 50 it would be -32, so the menu moves up, but not
    // beyond the top of the screen.
    if (y < 0) y = std::min<LONG>(top + PM_CY_TITLEBAR, screenCy - cy);  // no room below: above
    HWND menu = WinCreateWindow(HWND_DESKTOP, kMenuClass, "", 0, x, y, kMenuWidth, cy, frame,
                                HWND_TOP, FID_SYSMENU, nullptr, nullptr);
    if (!menu) return;
    {
        std::lock_guard guard(s.lock);
        // Looked up afresh because the lock was released in between. The items are set before the
        // window is shown.
        if (Window* w = s.window(menu)) w->menu = items;
    }
    WinShowWindow(menu, TRUE);
    WinSetCapture(HWND_DESKTOP, menu);
}

MRESULT menuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_MOUSEMOVE: {
            // itemAt takes the lock itself, so it runs before the guard below. Off the items it
            // gives -1, which clears the highlight.
            int hot = itemAt(hwnd, pointOf(mp1));
            State& s = state();
            std::lock_guard guard(s.lock);
            Window* w = s.window(hwnd);
            if (w && w->menuHot != hot) {
                w->menuHot = hot;
                repaintPmWindow(s, hwnd);
            }
            return MRFROMLONG(TRUE);
        }
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK:
        case WM_BUTTON2DOWN:
        case WM_BUTTON3DOWN:
            // A press inside does nothing yet; the choice is made on release.
            if (!inside(hwnd, pointOf(mp1))) dismiss(hwnd);
            return MRFROMLONG(TRUE);
        case WM_BUTTON1UP: {
            int i = itemAt(hwnd, pointOf(mp1));
            if (i < 0) return MRFROMLONG(TRUE);  // the release of the press that opened it
            MenuItem item;
            HWND owner = 0;
            {
                State& s = state();
                std::lock_guard guard(s.lock);
                Window* w = s.window(hwnd);
                if (!w) return nullptr;
                // Item and owner are copied because dismiss destroys the window that holds them.
                item = w->menu[static_cast<size_t>(i)];
                owner = w->owner;
            }
            // Releasing on a disabled item leaves the menu open.
            if (!item.enabled) return MRFROMLONG(TRUE);
            dismiss(hwnd);
            WinPostMsg(owner, WM_SYSCOMMAND, MPFROM2SHORT(item.command, 0), nullptr);
            return MRFROMLONG(TRUE);
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace platform::pm
