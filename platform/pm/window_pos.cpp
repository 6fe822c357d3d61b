// Position, size, z-order and visibility: every change goes through changeLayout, which brackets
// it with WM_VRNDISABLED/WM_VRNENABLED for the notified windows it affects, paints or
// invalidates what it uncovers, and tells windows that they moved or changed size.
#include <algorithm>
#include <tuple>

#include "frame_layout.h"
#include "internal/pm_focus.h"
#include "internal/pm_layout.h"
#include "internal/pm_layout_changes.h"
#include "internal/pm_message_queue.h"
#include "internal/pm_state.h"
#include "internal/pm_window_painting.h"
#include "internal/pm_window_publishing.h"

namespace platform::pm {
namespace {

// Works out each change on a copy of the layout and installs the copy only when the notified
// windows it affects have been told. changeLayout runs that loop, applyPos edits the copy for
// WinSetWindowPos, and commit swaps it in, works out what to repaint and collects size and move
// messages. Layout and windows are shared under the state lock, which is released around every
// message sent from here, so window procedures can call back in. The query functions read the same
// layout under that lock.
struct Notice {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

// Installs the new layout; lock held. Collects WM_SIZE and WM_MOVE for after the lock.
void commit(State& s, Layout&& next, std::vector<Notice>& notices) {
    Layout old = std::move(s.layout);
    s.layout = std::move(next);
    for (auto& [h, w] : s.windows) {
        const Node* nn = s.layout.find(h);
        // A window no longer in the new layout has nothing to show. One that was not in the old
        // layout gets past this with `on` null, and all of its visible region counts as exposed.
        if (!nn) continue;
        const Node* on = old.find(h);
        POINTL no = absoluteOrigin(s.layout, h);
        POINTL oo = on ? absoluteOrigin(old, h) : no;
        bool moved = on && (oo.x != no.x || oo.y != no.y);
        bool resized = on && (on->cx != nn->cx || on->cy != nn->cy);
        bool restyled = on && (on->minimized != nn->minimized || on->maximized != nn->maximized);
        Region now = visibleRegion(s.layout, h);
        Region exposed = now;
        // Pixels are not carried along with a window, so a move or a change of state exposes
        // everything visible. A plain resize exposes only what was not visible before: growing
        // from 200 to 250 wide leaves the 50 new columns, unless PM draws the window or its class
        // has CS_SIZEREDRAW.
        bool whole =
            moved || restyled || (resized && (w->pmDrawn || (w->classStyle & CS_SIZEREDRAW)));
        if (!whole && on) exposed.subtract(visibleRegion(old, h));
        if (!exposed.empty()) {
            if (w->pmDrawn) {
                paintPmWindow(s, h, exposed);
            } else if (w->queue) {
                // Regions are computed in desktop coordinates but the update region is the
                // window's own: with the origin at 100, desktop x 150 becomes 50.
                w->update.unite(exposed.translate(-no.x, -no.y));
                wakeQueue(*w->queue);
            }
        }
        // After shrinking, parts still waiting to be painted may lie outside the window; they are
        // cut off.
        if (resized) w->update.intersect(Region(0, 0, nn->cx, nn->cy));
        if (w->destroying) continue;
        if (resized)
            notices.push_back(
                {h, WM_SIZE, MPFROM2SHORT(static_cast<USHORT>(on->cx), static_cast<USHORT>(on->cy)),
                 MPFROM2SHORT(static_cast<USHORT>(nn->cx), static_cast<USHORT>(nn->cy))});
        if (moved && (w->classStyle & CS_MOVENOTIFY))
            notices.push_back({h, WM_MOVE, nullptr, nullptr});
    }
    publishWindows(s);
}

// Edits only the layout it is given, because changeLayout may run it several times on fresh
// copies. For a frame, minimize, maximize and restore are tried in that order, and with one of
// these flags the move and size arguments are ignored. Returns false when the window is gone or is
// the desktop.
bool applyPos(Layout& layout, HWND h, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    Node* n = layout.find(h);
    if (!n || h == layout.desktop) return false;
    Node* p = layout.find(n->parent);
    auto save = [&] { n->restore = {n->x, n->y, n->x + n->cx, n->y + n->cy}; };
    if (n->isFrame && (fl & SWP_MINIMIZE)) {
        if (!n->minimized) {
            // A maximized frame already holds its normal rectangle in restore; saving here would
            // replace it with the maximized one. The maximize branch guards the minimized case in
            // the same way.
            if (!n->maximized) save();
            LONG top = n->y + n->cy;
            n->minimized = true;
            n->maximized = false;
            FrameMetrics m = frameMetrics(n->frameFlags);
            n->cx = minimizedWidth(n->frameFlags);
            n->cy = 2 * m.border + std::max<LONG>(m.titleRow, PM_CY_TITLEBAR);
            // y is the bottom edge, so it is raised to keep the top in place: a frame at y 100 and
            // 300 high has its top at 400, and at a height of 30 it moves to y 370.
            n->y = top - n->cy;
        }
    } else if (n->isFrame && (fl & SWP_MAXIMIZE)) {
        if (!n->maximized && p) {
            if (!n->minimized) save();
            n->maximized = true;
            n->minimized = false;
            n->x = 0;
            n->y = 0;
            n->cx = p->cx;
            n->cy = p->cy;
        }
    } else if (n->isFrame && (fl & SWP_RESTORE)) {
        if (n->minimized || n->maximized) {
            n->minimized = n->maximized = false;
            n->x = n->restore.xLeft;
            n->y = n->restore.yBottom;
            n->cx = n->restore.xRight - n->restore.xLeft;
            n->cy = n->restore.yTop - n->restore.yBottom;
        }
    } else {
        if (fl & SWP_MOVE) {
            n->x = x;
            n->y = y;
        }
        if (fl & SWP_SIZE) {
            n->cx = std::max<LONG>(cx, 0);
            n->cy = std::max<LONG>(cy, 0);
        }
    }
    if (fl & SWP_SHOW) n->visible = true;
    if (fl & SWP_HIDE) n->visible = false;
    if ((fl & SWP_ZORDER) && p) {
        // Children run from topmost to bottommost. Taking h out first keeps the later position
        // valid: placing C behind A in A, B, C leaves A, B and then gives A, C, B. If behind is
        // not among the siblings, h goes to the top.
        std::erase(p->children, h);
        auto pos = p->children.begin();
        if (behind == HWND_BOTTOM) {
            pos = p->children.end();
        } else if (behind != HWND_TOP) {
            auto it = std::find(p->children.begin(), p->children.end(), behind);
            if (it != p->children.end()) pos = it + 1;
        }
        p->children.insert(pos, h);
    }
    // The client's place follows from the frame's size and state, so it is laid out again in the
    // same step.
    if (n->isFrame) layoutFrameClient(layout, h);
    return true;
}

}  // namespace

// Repeats until a trial affects no notified window that is not already held, then installs it
// under the same lock as the check, so nothing can slip in between. The layout may change while
// messages go out, so each pass starts from the current one, and `change` must give a sound result
// when run more than once. Returns false when `change` refuses.
bool changeLayout(const std::function<bool(Layout&)>& change) {
    State& s = state();
    std::vector<HWND> held;  // notified windows this change keeps disabled
    std::vector<Notice> notices;
    bool applied = false;
    for (;;) {
        std::vector<HWND> toDisable;
        {
            std::lock_guard guard(s.lock);
            Layout trial = s.layout;
            // Windows held in earlier passes are still enabled again below.
            if (!change(trial)) break;
            std::vector<HWND> missing;
            for (auto& [h, w] : s.windows) {
                if (!w->vrnNotify || w->destroying) continue;
                if (std::find(held.begin(), held.end(), h) != held.end()) continue;
                if (visibleRegion(s.layout, h) != visibleRegion(trial, h)) missing.push_back(h);
            }
            if (missing.empty()) {
                commit(s, std::move(trial), notices);
                applied = true;
                break;
            }
            for (HWND h : missing) {
                held.push_back(h);
                // Changes can overlap on different threads, so the window counts them: only the
                // step from 0 to 1 sends WM_VRNDISABLED, and only the step back to 0 sends
                // WM_VRNENABLED.
                if (++s.window(h)->vrnDisabled == 1) toDisable.push_back(h);
            }
        }
        for (HWND h : toDisable) WinSendMsg(h, WM_VRNDISABLED, nullptr, nullptr);
    }
    // Sent before the windows are enabled again, so a notified window learns its new size before
    // WM_VRNENABLED.
    for (const Notice& n : notices) WinSendMsg(n.hwnd, n.msg, n.mp1, n.mp2);
    for (HWND h : held) {
        bool enable = false;
        {
            std::lock_guard guard(s.lock);
            Window* w = s.window(h);
            // The window may have gone while messages were sent. The count is lowered before the
            // destroying test, so it stays balanced either way.
            enable = w && --w->vrnDisabled == 0 && !w->destroying;
        }
        if (enable) WinSendMsg(h, WM_VRNENABLED, MPFROMLONG(TRUE), nullptr);
    }
    return applied;
}

}  // namespace platform::pm

using namespace platform::pm;

extern "C" {

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    State& s = state();
    HWND h = 0;
    HWND focusTo = 0;
    {
        std::lock_guard guard(s.lock);
        Window* w = s.window(hwnd);
        if (!w || w->destroying || w->hwnd == s.layout.desktop)
            return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
        // Keeps the window's own handle, since the caller's may be one that resolves to it. The
        // lock ends here because changeLayout takes it itself.
        h = w->hwnd;
    }
    if (!changeLayout([&](Layout& layout) {
            return applyPos(layout, h, hwndInsertBehind, x, y, cx, cy, fl);
        }))
        return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
    if (fl & SWP_ACTIVATE) {
        std::lock_guard guard(s.lock);
        HWND top = topLevelOf(s.layout, h);
        focusTo = top;
        // Activation leaves the focus alone if it is already within this top-level window;
        // otherwise it goes to the frame's client, or to the top-level window when there is none.
        if (s.focus && topLevelOf(s.layout, s.focus) == top)
            focusTo = 0;  // already inside
        else if (HWND client = 0; top) {
            for (HWND c : s.layout.find(top)->children)
                if (s.layout.find(c)->id == FID_CLIENT) client = c;
            if (client) focusTo = client;
        }
    }
    if (focusTo) setFocus(focusTo);
    return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL show) {
    // Without the move, size and z-order flags the zeros are ignored.
    return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, show ? SWP_SHOW : SWP_HIDE);
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    if (!pswp) return fail<BOOL>(PMERR_PARAMETER_OUT_OF_RANGE, FALSE);
    State& s = state();
    std::lock_guard guard(s.lock);
    HWND h = s.resolve(hwnd);
    const Node* n = s.layout.find(h);
    if (!n) return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
    *pswp = SWP{};
    pswp->fl = (n->visible ? SWP_SHOW : SWP_HIDE) | (n->minimized ? SWP_MINIMIZE : 0) |
               (n->maximized ? SWP_MAXIMIZE : 0);
    pswp->x = n->x;
    pswp->y = n->y;
    pswp->cx = n->cx;
    pswp->cy = n->cy;
    pswp->hwnd = h;
    // The sibling directly above, in the form SWP_ZORDER takes: for children A, B it is A for B,
    // and HWND_TOP for A.
    pswp->hwndInsertBehind = HWND_TOP;
    if (const Node* p = s.layout.find(n->parent)) {
        auto it = std::find(p->children.begin(), p->children.end(), h);
        if (it != p->children.begin() && it != p->children.end())
            pswp->hwndInsertBehind = *(it - 1);
    }
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
    if (!prcl) return fail<BOOL>(PMERR_PARAMETER_OUT_OF_RANGE, FALSE);
    State& s = state();
    std::lock_guard guard(s.lock);
    const Node* n = s.layout.find(s.resolve(hwnd));
    if (!n) return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
    *prcl = {0, 0, n->cx, n->cy};
    return TRUE;
}

BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL pptl, LONG count) {
    State& s = state();
    std::lock_guard guard(s.lock);
    HWND from = hwndFrom ? s.resolve(hwndFrom) : s.layout.desktop;
    HWND to = hwndTo ? s.resolve(hwndTo) : s.layout.desktop;
    if (!s.layout.find(from) || !s.layout.find(to)) return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
    if (count < 0 || (count > 0 && !pptl)) return fail<BOOL>(PMERR_PARAMETER_OUT_OF_RANGE, FALSE);
    POINTL a = absoluteOrigin(s.layout, from), b = absoluteOrigin(s.layout, to);
    for (LONG i = 0; i < count; ++i) {
        // Points are changed in place, by way of the desktop: (5, 5) in a window at (100, 100)
        // becomes (105, 105) on the desktop.
        pptl[i].x += a.x - b.x;
        pptl[i].y += a.y - b.y;
    }
    return TRUE;
}

BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient) {
    if (!prcl) return fail<BOOL>(PMERR_PARAMETER_OUT_OF_RANGE, FALSE);
    State& s = state();
    std::lock_guard guard(s.lock);
    const Node* n = s.layout.find(s.resolve(hwndFrame));
    if (!n || !n->isFrame) return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
    *prcl = fClient ? frameFromClient(n->frameFlags, *prcl) : clientFromFrame(n->frameFlags, *prcl);
    return TRUE;
}

BOOL WinSetVisibleRegionNotify(HWND hwnd, BOOL enable) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Window* w = s.window(hwnd);
    if (!w || w->hwnd == s.layout.desktop) return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
    // Sends nothing itself. Turning it off during a change does not cancel the WM_VRNENABLED of a
    // window already held, as changeLayout goes by its own list.
    w->vrnNotify = enable != FALSE;
    return TRUE;
}

}  // extern "C"
