// Standard frame windows: creation with their client, and the frame's procedure, through which a
// person moves a frame by its title bar, sizes it by its border, minimises, maximises and
// restores it with its buttons and closes it from its system menu. The frame passes WM_CLOSE and
// the private messages (WM_USER and above) on to its client. Alt+F4 closes a frame from the
// keyboard.
#include <platform/pm.h>
#include <platform/pm_dialogs.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "frame_layout.h"
#include "internal/pm_frame_window.h"
#include "internal/pm_layout.h"
#include "internal/pm_menus.h"
#include "internal/pm_state.h"

namespace platform::pm {
namespace {

struct Track {
    enum Mode { None, Move, Size, Button } mode = None;
    unsigned edges = 0;
    FrameHit button = FrameHit::None;
    POINTL anchor{};  // pointer position at the press, desktop coordinates
    RECTL start{};    // the frame's rectangle at the press, parent coordinates
};

// Tracking state per frame; only the frame's own thread touches its entry.
std::mutex tracksLock;
std::map<HWND, Track>& tracks() {
    static auto* t = new std::map<HWND, Track>;
    return *t;
}
Track trackOf(HWND h) {
    std::lock_guard guard(tracksLock);
    return tracks()[h];
}
void setTrack(HWND h, const Track& t) {
    std::lock_guard guard(tracksLock);
    tracks()[h] = t;
}

struct FrameInfo {
    bool ok = false;
    Node node;
    POINTL origin{};
    HWND client = 0;
};

FrameInfo frameInfo(HWND hwnd) {
    State& s = state();
    std::lock_guard guard(s.lock);
    FrameInfo f;
    const Node* n = s.layout.find(hwnd);
    if (!n) return f;
    f.ok = true;
    f.node = *n;
    f.origin = absoluteOrigin(s.layout, hwnd);
    for (HWND c : n->children)
        if (const Node* cn = s.layout.find(c); cn && cn->id == FID_CLIENT) f.client = c;
    return f;
}

POINTL pointOf(MPARAM mp) {
    return {static_cast<SHORT>(SHORT1FROMMP(mp)), static_cast<SHORT>(SHORT2FROMMP(mp))};
}

LONG pointerFor(FrameHit hit, unsigned edges) {
    if (hit != FrameHit::Border) return SPTR_ARROW;
    bool h = edges & (kEdgeLeft | kEdgeRight), v = edges & (kEdgeBottom | kEdgeTop);
    if (h && v) {
        bool nwse = ((edges & kEdgeLeft) && (edges & kEdgeTop)) ||
                    ((edges & kEdgeRight) && (edges & kEdgeBottom));
        return nwse ? SPTR_SIZENWSE : SPTR_SIZENESW;
    }
    return h ? SPTR_SIZEWE : SPTR_SIZENS;
}

void press(HWND hwnd, MPARAM mp1, bool doubleClick) {
    FrameInfo f = frameInfo(hwnd);
    if (!f.ok) return;
    unsigned edges = 0;
    POINTL p = pointOf(mp1);
    FrameHit hit = frameHitTest(f.node.frameFlags, f.node.cx, f.node.cy, p, &edges);
    Track t;
    t.anchor = {f.origin.x + p.x, f.origin.y + p.y};
    t.start = {f.node.x, f.node.y, f.node.x + f.node.cx, f.node.y + f.node.cy};
    switch (hit) {
        case FrameHit::SysMenu:
            if (doubleClick)
                WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROM2SHORT(SC_CLOSE, 0), nullptr);
            else
                openSystemMenu(hwnd);
            return;
        case FrameHit::MinButton:
        case FrameHit::MaxButton:
            t.mode = Track::Button;
            t.button = hit;
            break;
        case FrameHit::Title:
            if (f.node.maximized) return;
            t.mode = Track::Move;
            break;
        case FrameHit::Border:
            if (f.node.maximized || f.node.minimized) return;
            t.mode = Track::Size;
            t.edges = edges;
            break;
        default:
            return;
    }
    setTrack(hwnd, t);
    WinSetCapture(HWND_DESKTOP, hwnd);
}

void drag(HWND hwnd, const Track& t) {
    POINTL now{};
    WinQueryPointerPos(HWND_DESKTOP, &now);
    LONG dx = now.x - t.anchor.x, dy = now.y - t.anchor.y;
    if (t.mode == Track::Move) {
        WinSetWindowPos(hwnd, 0, t.start.xLeft + dx, t.start.yBottom + dy, 0, 0, SWP_MOVE);
        return;
    }
    FrameInfo f = frameInfo(hwnd);
    if (!f.ok) return;
    LONG minW = minimumTrackWidth(f.node.frameFlags), minH = minimumTrackHeight(f.node.frameFlags);
    RECTL r = t.start;
    if (t.edges & kEdgeLeft) r.xLeft = std::min(r.xLeft + dx, r.xRight - minW);
    if (t.edges & kEdgeRight) r.xRight = std::max(r.xRight + dx, r.xLeft + minW);
    if (t.edges & kEdgeBottom) r.yBottom = std::min(r.yBottom + dy, r.yTop - minH);
    if (t.edges & kEdgeTop) r.yTop = std::max(r.yTop + dy, r.yBottom + minH);
    WinSetWindowPos(hwnd, 0, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom,
                    SWP_MOVE | SWP_SIZE);
}

void release(HWND hwnd, MPARAM mp1) {
    Track t = trackOf(hwnd);
    setTrack(hwnd, Track{});
    if (t.mode == Track::None) return;
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
    if (t.mode != Track::Button) return;
    FrameInfo f = frameInfo(hwnd);
    if (!f.ok) return;
    FrameHit hit = frameHitTest(f.node.frameFlags, f.node.cx, f.node.cy, pointOf(mp1), nullptr);
    if (hit != t.button) return;  // released elsewhere: nothing happens
    USHORT cmd = hit == FrameHit::MinButton ? (f.node.minimized ? SC_RESTORE : SC_MINIMIZE)
                                            : (f.node.maximized ? SC_RESTORE : SC_MAXIMIZE);
    WinSendMsg(hwnd, WM_SYSCOMMAND, MPFROM2SHORT(cmd, 0), nullptr);
}

}  // namespace

// Alt+F4 is looked at as the message loop takes the keystroke, before any window procedure
// sees it: it closes the frame whatever the window with the focus does with keys (a game may
// keep every key, Esc included, for itself), and every frame takes it, with or without a system
// menu or title bar. Only the press counts, not its repeats, and only with Alt alone:
// Ctrl+Alt+F4 and Shift+Alt+F4 stay keys of the window. The frame must belong to the thread
// that took the keystroke (a standard frame and its client always do), which dispatches the
// close command at once.
bool translateFrameKey(QMSG& m) {
    constexpr USHORT kVirtualKeyF4 = VK_F1 + 3;
    if (m.msg != WM_CHAR) return false;
    const USHORT flags = SHORT1FROMMP(m.mp1);
    constexpr USHORT kModifiers = KC_SHIFT | KC_CTRL | KC_ALT;
    if (flags & (KC_KEYUP | KC_PREVDOWN) || (flags & kModifiers) != KC_ALT ||
        !(flags & KC_VIRTUALKEY) || SHORT2FROMMP(m.mp2) != kVirtualKeyF4)
        return false;
    HWND frame = 0;
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        for (HWND h = m.hwnd; const Node* n = s.layout.find(h); h = n->parent) {
            if (n->isFrame) {
                frame = h;
                break;
            }
        }
        const Window* w = s.window(frame);
        if (!frame || !w || w->destroying || w->queue != threadState().queue) return false;
    }
    m.hwnd = frame;
    m.msg = WM_SYSCOMMAND;
    m.mp1 = MPFROM2SHORT(SC_CLOSE, 0);
    m.mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
    return true;
}

MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            return nullptr;
        case WM_DESTROY: {
            std::lock_guard guard(tracksLock);
            tracks().erase(hwnd);
            return nullptr;
        }
        case WM_CLOSE: {
            HWND client = frameInfo(hwnd).client;
            return client ? WinSendMsg(client, msg, mp1, mp2)
                          : WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
        case PMM_CLICKACTIVATE:
            WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
            return nullptr;
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK:
            press(hwnd, mp1, msg == WM_BUTTON1DBLCLK);
            return MRFROMLONG(TRUE);
        case WM_BUTTON1UP:
            release(hwnd, mp1);
            return MRFROMLONG(TRUE);
        case WM_MOUSEMOVE: {
            Track t = trackOf(hwnd);
            if (t.mode == Track::Move || t.mode == Track::Size) {
                drag(hwnd, t);
            } else if (t.mode == Track::None) {
                FrameInfo f = frameInfo(hwnd);
                unsigned edges = 0;
                FrameHit hit = f.ok ? frameHitTest(f.node.frameFlags, f.node.cx, f.node.cy,
                                                   pointOf(mp1), &edges)
                                    : FrameHit::None;
                WinSetPointer(HWND_DESKTOP,
                              WinQuerySysPointer(
                                  HWND_DESKTOP,
                                  f.node.minimized ? SPTR_ARROW : pointerFor(hit, edges), FALSE));
            }
            return MRFROMLONG(TRUE);
        }
        case WM_SYSCOMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case SC_CLOSE:
                    WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
                    break;
                case SC_MINIMIZE:
                    WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_MAXIMIZE | SWP_ZORDER);
                    break;
                case SC_RESTORE:
                    WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
                    break;
                default:
                    break;
            }
            return nullptr;
        case WM_PAINT:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        default:
            if (msg >= WM_USER) {
                HWND client = frameInfo(hwnd).client;
                return client ? WinSendMsg(client, msg, mp1, mp2) : nullptr;
            }
            return nullptr;
    }
}

}  // namespace platform::pm

using namespace platform::pm;

extern "C" HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG flCreateFlags,
                                   PCSZ clientClass, PCSZ title, ULONG clientStyle,
                                   HMODULE resources, ULONG id, PHWND phwndClient) {
    if (phwndClient) *phwndClient = 0;
    ULONG fcf = flCreateFlags ? *flCreateFlags : 0;
    FRAMECDATA data{sizeof(FRAMECDATA), fcf, static_cast<USHORT>(resources),
                    static_cast<USHORT>(id)};
    HWND frame = WinCreateWindow(hwndParent, WC_FRAME, title, flStyle & ~WS_VISIBLE, 0, 0, 0, 0, 0,
                                 HWND_TOP, id, &data, nullptr);
    if (!frame) return 0;
    HWND client = 0;
    if (clientClass && *clientClass) {
        // The client is shown with its frame.
        client = WinCreateWindow(frame, clientClass, nullptr, clientStyle | WS_VISIBLE, 0, 0, 0, 0,
                                 frame, HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
        if (!client) {
            ERRORID why = WinGetLastError(0);
            WinDestroyWindow(frame);
            threadState().lastError = why;
            return 0;
        }
    }
    ULONG fl = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    if (fcf & FCF_SHELLPOSITION) {
        // Cascaded, two thirds of the desktop.
        static std::atomic<int> cascade{0};
        LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
        LONG screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
        int k = cascade.fetch_add(1) % 8;
        cx = screenCx * 2 / 3;
        cy = screenCy * 2 / 3;
        x = 24 + 24 * k;
        y = screenCy - cy - 24 - 24 * k;
        fl |= SWP_MOVE | SWP_SIZE;
    }
    if (flStyle & WS_VISIBLE) fl |= SWP_SHOW | SWP_ACTIVATE;
    if (fl) WinSetWindowPos(frame, HWND_TOP, x, y, cx, cy, fl);
    if (phwndClient) *phwndClient = client;
    return frame;
}
