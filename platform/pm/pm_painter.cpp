// How PM draws its own windows on the desktop surface: the desktop background, frames (border,
// system menu, title bar, min/max buttons, menu bar) and popup menus. Called with the state lock
// held, for the part of the window that was uncovered or changed.
#include "controls/control.h"
#include "frame_layout.h"
#include "internal/pm_colours.h"
#include "internal/pm_layout.h"
#include "internal/pm_menus.h"
#include "internal/pm_state.h"
#include "internal/pm_window_painting.h"
#include "screen_painter.h"

namespace platform::pm {
namespace {

// Paints the windows PM draws itself, with y growing upwards from the bottom of the desktop.
// Painting goes through paintPmWindow, which cuts the requested area down to what is visible, sets
// up a painter with that clip and picks the routine for the kind of window. The routines for the
// desktop, frames and menus draw the window in full and leave it to the clip to drop the rest. The
// item height is shared with the menu code, which uses it to size the popup and to find the item
// under the pointer.
constexpr LONG kMenuItemHeight = 20;

RECTL offset(const RECTL& r, POINTL o) {
    return {r.xLeft + o.x, r.yBottom + o.y, r.xRight + o.x, r.yTop + o.y};
}

bool emptyRect(const RECTL& r) {
    return r.xRight <= r.xLeft || r.yTop <= r.yBottom;
}

// A raised button with a glyph: 's' system menu, 'n' minimise, 'x' maximise, 'r' restore.
void button(ScreenPainter& p, const RECTL& r, char glyph) {
    // Moving an empty rectangle leaves it empty, so paintFrame can pass its button parts without
    // testing them first.
    if (emptyRect(r)) return;
    p.fill(r, kFaceColor);
    p.outline(r, kShadowColor);
    LONG cx = (r.xLeft + r.xRight) / 2, cy = (r.yBottom + r.yTop) / 2;
    switch (glyph) {
        case 's':
            // A bar 10 pixels wide and 3 high: around (50, 50) it covers x 45 to 55 and y 49 to
            // 52, upper bounds excluded.
            p.fill({cx - 5, cy - 1, cx + 5, cy + 2}, kGlyphColor);
            break;
        case 'n':
            p.fill({cx - 4, r.yBottom + 4, cx + 4, r.yBottom + 7}, kGlyphColor);
            break;
        case 'x':
            p.outline({cx - 5, cy - 5, cx + 5, cy + 5}, kGlyphColor);
            // Thickens the top edge of the square to two pixels; the larger y is the upper side.
            p.fill({cx - 5, cy + 3, cx + 5, cy + 5}, kGlyphColor);
            break;
        case 'r':
            p.outline({cx - 5, cy - 5, cx + 2, cy + 2}, kGlyphColor);
            p.outline({cx - 2, cy - 2, cx + 5, cy + 5}, kGlyphColor);
            break;
        default:
            break;
    }
}

void paintFrame(State& s, HWND hwnd, ScreenPainter& p) {
    const Node* n = s.layout.find(hwnd);
    Window* w = s.window(hwnd);
    POINTL o = absoluteOrigin(s.layout, hwnd);
    RECTL whole{o.x, o.y, o.x + n->cx, o.y + n->cy};
    // The background goes first because the title, buttons and menu bar are drawn over it.
    p.fill(whole, kFaceColor);
    if (frameMetrics(n->frameFlags).border > 0) p.outline(whole, kShadowColor);
    FrameParts parts = frameParts(n->frameFlags, n->cx, n->cy);
    bool active = s.active == hwnd;
    if (!emptyRect(parts.title)) {
        RECTL t = offset(parts.title, o);
        p.fill(t, active ? kTitleActive : kTitleInactive);
        p.text(t, w->text, active ? kTitleText : kInactiveText, true);
    }
    button(p, offset(parts.sysMenu, o), 's');
    // A minimised or maximised frame shows the restore glyph on the button that put it in that
    // state.
    button(p, offset(parts.minButton, o), n->minimized ? 'r' : 'n');
    button(p, offset(parts.maxButton, o), n->maximized ? 'r' : 'x');
    if (!emptyRect(parts.menuBar)) {
        RECTL m = offset(parts.menuBar, o);
        p.fill(m, kMenuColor);
        p.fill({m.xLeft, m.yBottom, m.xRight, m.yBottom + 1}, kShadowColor);
    }
}

void paintMenu(State& s, HWND hwnd, ScreenPainter& p) {
    const Node* n = s.layout.find(hwnd);
    Window* w = s.window(hwnd);
    POINTL o = absoluteOrigin(s.layout, hwnd);
    RECTL whole{o.x, o.y, o.x + n->cx, o.y + n->cy};
    p.fill(whole, kMenuColor);
    p.outline(whole, kShadowColor);
    for (size_t i = 0; i < w->menu.size(); ++i) {
        // Items run downwards from just inside the one-pixel outline. With yTop 300, item 0 spans
        // y 279 to 299 and item 1 spans 259 to 279.
        LONG top = whole.yTop - 1 - static_cast<LONG>(i) * kMenuItemHeight;
        RECTL item{whole.xLeft + 1, top - kMenuItemHeight, whole.xRight - 1, top};
        // A menuHot of -1 matches no item, and a disabled item is not highlighted even with the
        // pointer on it.
        bool hot = static_cast<int>(i) == w->menuHot && w->menu[i].enabled;
        if (hot) p.fill(item, kTitleActive);
        uint32_t color = !w->menu[i].enabled ? kMenuDisabled : hot ? kTitleText : kGlyphColor;
        p.text(item, w->menu[i].text, color, false);
    }
}

}  // namespace

LONG menuItemHeight() {
    return kMenuItemHeight;
}

void paintPmWindow(State& s, HWND hwnd, const Region& area) {
    Window* w = s.window(hwnd);
    const Node* n = s.layout.find(hwnd);
    // A window PM does not draw is left alone, so callers need not check pmDrawn.
    if (!w || !n || !w->pmDrawn) return;
    Region clip = visibleRegion(s.layout, hwnd);
    clip.intersect(area);
    if (clip.empty()) return;
    ScreenPainter p(clip);
    // Without a surface PM can draw on, painting is skipped without an error.
    if (!p.ok()) return;
    if (hwnd == s.layout.desktop)
        p.fill({0, 0, n->cx, n->cy}, kDesktopColor);
    else if (n->isFrame)
        paintFrame(s, hwnd, p);
    else if (w->className == kMenuClass)
        paintMenu(s, hwnd, p);
    else
        paintControl(s, hwnd, p);
}

void repaintPmWindow(State& s, HWND hwnd) {
    // Redraws all that shows of the window, as the system menu needs when its highlighted item
    // changes.
    paintPmWindow(s, hwnd, visibleRegion(s.layout, hwnd));
}

}  // namespace platform::pm
