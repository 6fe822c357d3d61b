// Geometry queries over a layout: where windows are on the desktop and what of them is visible.
#include <algorithm>

#include "frame_layout.h"
#include "internal/pm_layout.h"
#include "internal/pm_state.h"

namespace platform::pm {

// Answers geometry questions by walking the layout tree: up the parent links for origins,
// visibility and clipping, and down the child lists for hit tests. Node positions are relative to
// the parent, so a desktop position is the sum of the offsets on the way up. Child lists run from
// the topmost window down, which decides both what covers a window and what a point hits. Nothing
// here takes a lock.
POINTL absoluteOrigin(const Layout& layout, HWND hwnd) {
    POINTL p{0, 0};
    for (const Node* n = layout.find(hwnd); n; n = layout.find(n->parent)) {
        p.x += n->x;
        p.y += n->y;
    }
    return p;
}

// The window's own minimized flag does not count, only an ancestor's: a minimised frame is still
// shown while its children are not.
bool shown(const Layout& layout, HWND hwnd) {
    const Node* n = layout.find(hwnd);
    if (!n || !n->visible) return false;
    for (const Node* a = layout.find(n->parent); a; a = layout.find(a->parent)) {
        if (!a->visible || a->minimized) return false;
    }
    return true;
}

namespace {

Region absoluteRect(const Layout& layout, HWND hwnd) {
    const Node* n = layout.find(hwnd);
    if (!n) return {};
    POINTL o = absoluteOrigin(layout, hwnd);
    return Region(o.x, o.y, o.x + n->cx, o.y + n->cy);
}

}  // namespace

Region visibleRegion(const Layout& layout, HWND hwnd) {
    if (!shown(layout, hwnd)) return {};
    const Node* self = layout.find(hwnd);
    Region vis = absoluteRect(layout, hwnd);
    for (HWND a = hwnd; vis.empty() == false;) {
        const Node* n = layout.find(a);
        const Node* p = layout.find(n->parent);
        if (!p) break;
        // Each level up clips to the parent and then cuts out the siblings listed before this
        // branch, since those lie in front of it.
        vis.intersect(absoluteRect(layout, n->parent));
        for (HWND s : p->children) {
            if (s == a) break;
            const Node* sn = layout.find(s);
            if (sn && sn->visible) vis.subtract(absoluteRect(layout, s));
        }
        a = n->parent;
    }
    if (!self->minimized) {
        for (HWND c : self->children) {
            const Node* cn = layout.find(c);
            if (cn && cn->visible) vis.subtract(absoluteRect(layout, c));
        }
    }
    return vis;
}

HWND windowAt(const Layout& layout, LONG x, LONG y) {
    HWND at = layout.desktop;
    for (;;) {
        const Node* n = layout.find(at);
        if (!n || n->minimized) return at;
        POINTL o = absoluteOrigin(layout, at);
        HWND next = 0;
        for (HWND c : n->children) {
            const Node* cn = layout.find(c);
            if (!cn || !cn->visible) continue;
            LONG cx = o.x + cn->x, cy = o.y + cn->y;
            // The right and top edges are exclusive: a child at 10 with width 5 takes 10 to 14, so
            // touching windows never share a point.
            if (x >= cx && x < cx + cn->cx && y >= cy && y < cy + cn->cy) {
                next = c;
                break;
            }
        }
        if (!next) return at;
        at = next;
    }
}

HWND topLevelOf(const Layout& layout, HWND hwnd) {
    HWND h = hwnd;
    for (const Node* n = layout.find(h); n; n = layout.find(h)) {
        if (n->parent == layout.desktop) return h;
        h = n->parent;
    }
    return 0;
}

void layoutFrameClient(Layout& layout, HWND frame) {
    Node* f = layout.find(frame);
    if (!f || !f->isFrame) return;
    for (HWND c : f->children) {
        Node* cn = layout.find(c);
        if (!cn || cn->id != FID_CLIENT) continue;
        RECTL r = clientRect(f->frameFlags, f->cx, f->cy);
        cn->x = r.xLeft;
        cn->y = r.yBottom;
        // When the frame is too small the rectangle is empty, and the client gets no area.
        cn->cx = r.xRight - r.xLeft;
        cn->cy = r.yTop - r.yBottom;
    }
}

}  // namespace platform::pm
