// Creating and destroying windows, and the queries on the window tree.
#include <algorithm>
#include <cstring>

#include "internal/pm_frame_window.h"
#include "internal/pm_layout.h"
#include "internal/pm_layout_changes.h"
#include "internal/pm_menus.h"
#include "internal/pm_message_queue.h"
#include "internal/pm_pointer.h"
#include "internal/pm_state.h"
#include "internal/pm_window_painting.h"
#include "internal/pm_window_publishing.h"
#include "internal/pm_window_tree.h"

namespace platform::pm {
namespace {

// Windows to destroy with hwnd: its subtree (parents before children) and the windows they own.
std::vector<HWND> doomedBy(State& s, HWND hwnd) {
    std::vector<HWND> out{hwnd};
    // The list grows while it is walked, so indexes are used instead of iterators. With child 2
    // under hwnd 1 and window 3 owned by 2, out goes {1}, {1, 2}, {1, 2, 3}.
    for (size_t i = 0; i < out.size(); ++i) {
        if (const Node* n = s.layout.find(out[i]))
            for (HWND c : n->children) out.push_back(c);
        // A child that its parent also owns is already in the list by now, and the find keeps it
        // from being added again.
        for (auto& [h, w] : s.windows)
            if (w->owner == out[i] && std::find(out.begin(), out.end(), h) == out.end())
                out.push_back(h);
    }
    return out;
}

// Takes the windows out in two steps, first their nodes from the layout and then their Window
// records under s.lock. The handles may belong to windows that are gone by now; both loops skip
// those.
void removeWindows(const std::vector<HWND>& doomed) {
    State& s = state();
    changeLayout([&](Layout& layout) {
        for (HWND h : doomed) {
            Node* n = layout.find(h);
            if (!n) continue;
            // A node whose parent was erased earlier in this loop has nothing to be unlinked from.
            // The unlinking matters for windows whose parent stays, such as the first one in the
            // list.
            if (Node* p = layout.find(n->parent)) std::erase(p->children, h);
            layout.nodes.erase(h);
        }
        return true;
    });
    bool focusLost = false;
    {
        std::lock_guard guard(s.lock);
        for (HWND h : doomed) {
            Window* w = s.window(h);
            if (!w) continue;
            // Messages still waiting for the window go with it, so the queue holds none for a
            // handle that no longer exists.
            if (w->queue)
                std::erase_if(w->queue->posted, [h](const QMSG& m) { return m.hwnd == h; });
            if (s.focus == h) {
                s.focus = 0;
                focusLost = true;
            }
            if (s.active == h) s.active = 0;
            if (s.capture == h) setCaptureLocked(s, 0);
            s.windows.erase(h);
        }
        // Published after the erasing and under the same lock, so the list shows none of the
        // removed windows.
        publishWindows(s);
    }
    if (focusLost) {
        // The next frame in front takes over.
        HWND next = 0;
        {
            // Children are ordered front to back, so the first match is the frontmost candidate.
            // Menus are passed over because they are created with activates false.
            std::lock_guard guard(s.lock);
            if (const Node* d = s.layout.find(s.layout.desktop)) {
                for (HWND c : d->children) {
                    Window* w = s.window(c);
                    const Node* n = s.layout.find(c);
                    if (w && w->activates && n && n->visible && !n->minimized) {
                        next = c;
                        break;
                    }
                }
            }
        }
        // The guard's scope has ended here, so s.lock is not held during the call. The zeros are
        // ignored, as neither SWP_MOVE nor SWP_SIZE is given.
        if (next) WinSetWindowPos(next, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
    }
}

}  // namespace

// Removes the window and everything that goes with it without sending WM_DESTROY, and without
// WinDestroyWindow's check of the calling thread. An unknown handle is ignored.
void destroyWindowQuietly(HWND hwnd) {
    State& s = state();
    std::vector<HWND> doomed;
    {
        std::lock_guard guard(s.lock);
        if (!s.window(hwnd)) return;
        doomed = doomedBy(s, hwnd);
        for (HWND h : doomed) s.window(h)->destroying = true;
    }
    removeWindows(doomed);
}

}  // namespace platform::pm

using namespace platform::pm;

extern "C" {

// Builds the window hidden, links it into its parent's children, then sends WM_CREATE and only
// afterwards shows it if asked to. The calling thread must have a message queue, which becomes the
// window's queue and so decides which thread may destroy it.
HWND WinCreateWindow(HWND hwndParent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID ctlData, PVOID) {
    ThreadState& t = threadState();
    if (!t.queue) return fail<HWND>(PMERR_NO_MSG_QUEUE, 0);
    if (!className) return fail<HWND>(PMERR_CLASS_NOT_FOUND, 0);
    State& s = state();
    HWND hwnd = 0;
    {
        std::lock_guard guard(s.lock);
        HWND parent = s.resolve(hwndParent);
        Node* pn = s.layout.find(parent);
        if (!pn) return fail<HWND>(PMERR_INVALID_HWND, 0);
        auto w = std::make_unique<Window>();
        Node n;
        std::string cls = className;
        // Frames and menus have built-in procedures and are drawn by PM itself. Other names must
        // be registered in s.classes, which supplies the procedure, the style and the number of
        // zeroed window bytes.
        if (cls == WC_FRAME) {
            w->proc = frameProc;
            w->pmDrawn = true;
            n.isFrame = true;
            if (ctlData) n.frameFlags = static_cast<const FRAMECDATA*>(ctlData)->flCreateFlags;
        } else if (cls == kMenuClass) {
            w->proc = menuProc;
            w->pmDrawn = true;
            w->activates = false;
        } else {
            auto it = s.classes.find(cls);
            if (it == s.classes.end()) return fail<HWND>(PMERR_CLASS_NOT_FOUND, 0);
            w->proc = it->second.proc;
            w->classStyle = it->second.style;
            w->words.assign(it->second.cbWindowData, 0);
        }
        hwnd = s.newHandle();
        w->hwnd = hwnd;
        w->className = cls;
        // Visibility is kept in the layout node, not in the style. WinQueryWindowULong puts the
        // WS_VISIBLE bit back from there.
        w->style = style & ~WS_VISIBLE;
        w->text = text ? text : "";
        w->queue = t.queue;
        // An unknown owner is not an error; the window is just created without one.
        w->owner = s.window(hwndOwner) ? s.resolve(hwndOwner) : 0;
        n.parent = parent;
        n.x = x;
        n.y = y;
        // Negative sizes become 0, so a cx of -5 is stored as 0.
        n.cx = std::max<LONG>(cx, 0);
        n.cy = std::max<LONG>(cy, 0);
        n.id = id;
        s.windows[hwnd] = std::move(w);
        s.layout.nodes[hwnd] = n;
        // Created hidden: the z-order position changes nothing on the screen yet.
        pn = s.layout.find(parent);
        // The front of the list is the top. With children {A, B, C}, inserting behind B gives {A,
        // B, new, C}; a handle that is not a sibling puts the window on top.
        auto pos = pn->children.begin();
        if (hwndInsertBehind == HWND_BOTTOM) {
            pos = pn->children.end();
        } else if (hwndInsertBehind != HWND_TOP) {
            auto it = std::find(pn->children.begin(), pn->children.end(), hwndInsertBehind);
            if (it != pn->children.end()) pos = it + 1;
        }
        pn->children.insert(pos, hwnd);
    }
    // Called without s.lock, since the procedure may call functions here that take it. The window
    // is already in the tree, so its handle works during WM_CREATE. A nonzero answer refuses the
    // creation, and the window is destroyed again.
    if (callProc(hwnd, WM_CREATE, ctlData, nullptr)) {
        WinDestroyWindow(hwnd);
        return fail<HWND>(PMERR_CREATE_REFUSED, 0);
    }
    if (style & WS_VISIBLE) WinShowWindow(hwnd, TRUE);
    return hwnd;
}

// Only the thread that owns the window's queue may destroy it. The whole doomed list is marked
// under the lock, told with WM_DESTROY outside it, and then removed.
BOOL WinDestroyWindow(HWND hwnd) {
    State& s = state();
    std::vector<HWND> doomed;
    {
        std::lock_guard guard(s.lock);
        Window* w = s.window(hwnd);
        if (!w || !w->queue) return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
        if (w->queue->thread != std::this_thread::get_id())
            return fail<BOOL>(PMERR_WRONG_THREAD, FALSE);
        // A WM_DESTROY handler may call this again for a window already on its way out; the flag
        // ends that call without a second round.
        if (w->destroying) return TRUE;
        doomed = doomedBy(s, w->hwnd);
        for (HWND h : doomed) s.window(h)->destroying = true;
    }
    // Nothing has been removed yet, so handlers can still query their window, its children and its
    // text.
    for (HWND h : doomed) WinSendMsg(h, WM_DESTROY, nullptr, nullptr);
    removeWindows(doomed);
    return TRUE;
}

// Answers FALSE from the moment destruction begins, even while the window can still be found for
// its WM_DESTROY.
BOOL WinIsWindow(HAB, HWND hwnd) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Window* w = s.window(hwnd);
    return w && !w->destroying;
}

BOOL WinIsWindowVisible(HWND hwnd) {
    State& s = state();
    std::lock_guard guard(s.lock);
    return shown(s.layout, s.resolve(hwnd));
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    State& s = state();
    std::lock_guard guard(s.lock);
    HWND h = s.resolve(hwnd);
    const Node* n = s.layout.find(h);
    if (!n) return fail<HWND>(PMERR_INVALID_HWND, 0);
    const Node* p = s.layout.find(n->parent);
    // Steps through the parent's front-to-back list, so 1 goes towards the back. With {A, B, C}, B
    // gives C, while A with step -1 reaches index -1 and gives 0.
    auto sibling = [&](int step) -> HWND {
        if (!p) return 0;
        auto it = std::find(p->children.begin(), p->children.end(), h);
        auto idx = (it - p->children.begin()) + step;
        return idx >= 0 && idx < static_cast<long>(p->children.size()) ? p->children[idx] : 0;
    };
    switch (cmd) {
        case QW_PARENT:
            return n->parent;
        case QW_OWNER:
            return s.window(h) ? s.window(h)->owner : 0;
        case QW_NEXT:
            return sibling(1);
        case QW_PREV:
            return sibling(-1);
        case QW_TOP:
            return n->children.empty() ? 0 : n->children.front();
        case QW_BOTTOM:
            return n->children.empty() ? 0 : n->children.back();
        default:
            return fail<HWND>(PMERR_PARAMETER_OUT_OF_RANGE, 0);
    }
}

// Looks at direct children only, front to back, so the frontmost wins when several share an id. No
// match gives 0 without setting an error.
HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    State& s = state();
    std::lock_guard guard(s.lock);
    const Node* n = s.layout.find(s.resolve(hwndParent));
    if (!n) return fail<HWND>(PMERR_INVALID_HWND, 0);
    for (HWND c : n->children)
        if (const Node* cn = s.layout.find(c); cn && cn->id == id) return c;
    return 0;
}

// The point is relative to hwnd and is moved to desktop coordinates for windowAt.
HWND WinWindowFromPoint(HWND hwnd, PPOINTL pptl, BOOL children) {
    if (!pptl) return fail<HWND>(PMERR_PARAMETER_OUT_OF_RANGE, 0);
    State& s = state();
    std::lock_guard guard(s.lock);
    HWND h = s.resolve(hwnd);
    const Node* n = s.layout.find(h);
    if (!n) return fail<HWND>(PMERR_INVALID_HWND, 0);
    POINTL o = absoluteOrigin(s.layout, h);
    LONG x = o.x + pptl->x, y = o.y + pptl->y;
    // The far edges are outside: a width of 100 accepts x from 0 to 99.
    if (pptl->x < 0 || pptl->y < 0 || pptl->x >= n->cx || pptl->y >= n->cy) return 0;
    HWND at = windowAt(s.layout, x, y);
    // windowAt answers from the desktop down; keep only hwnd or its descendants.
    for (HWND a = at; a; a = s.layout.find(a) ? s.layout.find(a)->parent : 0) {
        // Tested before the desktop, so that a query on the desktop itself keeps its hit. Reaching
        // the desktop first means the hit lies outside hwnd's subtree, and hwnd is the answer.
        if (a == h) break;
        if (a == s.layout.desktop) return h;
    }
    if (children) return at;
    // Without children, the hit is raised to the direct child of hwnd that contains it: a hit on B
    // inside A inside hwnd gives A.
    for (HWND a = at; a && a != h;) {
        const Node* an = s.layout.find(a);
        if (an->parent == h) return a;
        a = an->parent;
    }
    return h;
}

HWND WinQueryDesktopWindow(HAB, ULONG) {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.layout.desktop;
}

LONG WinQueryWindowText(HWND hwnd, LONG cch, PSZ buffer) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Window* w = s.window(hwnd);
    if (!w) return fail<LONG>(PMERR_INVALID_HWND, 0);
    if (!buffer || cch <= 0) return 0;
    // One byte of cch is kept for the terminator: "Window" with cch 5 gives "Wind" and returns 4.
    LONG n = std::min<LONG>(cch - 1, static_cast<LONG>(w->text.size()));
    std::memcpy(buffer, w->text.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

BOOL WinSetWindowText(HWND hwnd, PCSZ text) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Window* w = s.window(hwnd);
    if (!w) return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
    w->text = text ? text : "";
    if (w->pmDrawn) repaintPmWindow(s, w->hwnd);
    // The published list carries titles, so it must follow a text change.
    publishWindows(s);
    return TRUE;
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Window* w = s.window(hwnd);
    if (!w) return fail<ULONG>(PMERR_INVALID_HWND, 0);
    if (index == QWL_STYLE) {
        const Node* n = s.layout.find(w->hwnd);
        // The visible, minimized and maximized bits come from the layout node at the time of the
        // query.
        return w->style | (n && n->visible ? WS_VISIBLE : 0) |
               (n && n->minimized ? WS_MINIMIZED : 0) | (n && n->maximized ? WS_MAXIMIZED : 0);
    }
    // With 8 window bytes, index 4 passes and 5 fails. The negative test must stay: -1 as size_t
    // plus 4 wraps to 3 and would pass the size test.
    if (index < 0 || static_cast<size_t>(index) + 4 > w->words.size())
        return fail<ULONG>(PMERR_PARAMETER_OUT_OF_RANGE, 0);
    ULONG v;
    std::memcpy(&v, w->words.data() + index, 4);
    return v;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value) {
    State& s = state();
    std::lock_guard guard(s.lock);
    Window* w = s.window(hwnd);
    if (!w) return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
    if (index < 0 || static_cast<size_t>(index) + 4 > w->words.size())
        return fail<BOOL>(PMERR_PARAMETER_OUT_OF_RANGE, FALSE);
    // The index is a byte offset and may be unaligned, hence memcpy instead of a ULONG pointer.
    std::memcpy(w->words.data() + index, &value, 4);
    return TRUE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL enable) {
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        Window* w = s.window(hwnd);
        if (!w) return fail<BOOL>(PMERR_INVALID_HWND, FALSE);
        bool was = !(w->style & WS_DISABLED);
        // WM_ENABLE is sent only on a real change, and after the lock is released.
        if (was == static_cast<bool>(enable)) return TRUE;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    WinSendMsg(hwnd, WM_ENABLE, MPFROMLONG(enable ? 1 : 0), nullptr);
    return TRUE;
}

LONG WinQuerySysValue(HWND, LONG index) {
    State& s = state();
    std::lock_guard guard(s.lock);
    switch (index) {
        case SV_CXSCREEN:
            return s.screenCx;
        case SV_CYSCREEN:
            return s.screenCy;
        default:
            return fail<LONG>(PMERR_PARAMETER_OUT_OF_RANGE, 0);
    }
}

}  // extern "C"
