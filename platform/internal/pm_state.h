// PM's process-local state: windows, their geometry, message queues, classes, focus, capture.
// One mutex guards all of it; it is never held while a window procedure runs or a thread waits.
#pragma once

#include <platform/pm.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "internal/pm_wait_words.h"
#include "internal/region.h"

namespace platform::pm {

// Private messages of PM's own classes (below WM_USER, above every public message).
inline constexpr ULONG PMM_CLICKACTIVATE = 0x0FF0;  // to a frame: activate and raise it

// The geometry of one window: everything that visible regions depend on.
struct Node {
    HWND parent = 0;
    std::vector<HWND> children;         // front to back
    LONG x = 0, y = 0, cx = 0, cy = 0;  // relative to the parent's lower-left corner
    bool visible = false;
    ULONG id = 0;
    bool isFrame = false;
    ULONG frameFlags = 0;
    bool minimized = false;
    bool maximized = false;
    RECTL restore{};  // a frame's position and size before it was minimised or maximised
};

struct Layout {
    std::unordered_map<HWND, Node> nodes;
    HWND desktop = 0;

    const Node* find(HWND h) const {
        auto it = nodes.find(h);
        return it == nodes.end() ? nullptr : &it->second;
    }
    Node* find(HWND h) {
        auto it = nodes.find(h);
        return it == nodes.end() ? nullptr : &it->second;
    }
};

// Lower-left corner of the window in desktop coordinates.
POINTL absoluteOrigin(const Layout& layout, HWND hwnd);
// The window and all its ancestors are shown (a minimised frame hides its children).
bool shown(const Layout& layout, HWND hwnd);
// Visible region in desktop coordinates: the window's rectangle within its ancestors, less the
// siblings in front of it and of each ancestor, less its own shown children.
Region visibleRegion(const Layout& layout, HWND hwnd);
// The deepest shown window at the desktop point, the desktop if none.
HWND windowAt(const Layout& layout, LONG x, LONG y);
// The top-level window (child of the desktop) that contains hwnd; 0 for the desktop.
HWND topLevelOf(const Layout& layout, HWND hwnd);
// Sizes a frame's client to the frame's controls.
void layoutFrameClient(Layout& layout, HWND frame);

struct MessageQueue;

struct SentMessage {
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = nullptr;
    MPARAM mp2 = nullptr;
    MRESULT result = nullptr;
    std::atomic<bool> answered{false};
    WaitWord wake;                          // bumped with the answer (senders without a queue)
    std::shared_ptr<MessageQueue> replyTo;  // the sender's queue, woken with the answer
};

struct MessageQueue {
    HMQ hmq = 0;
    HAB hab = 0;
    std::thread::id thread;
    size_t capacity = 0;
    bool alive = true;
    std::deque<QMSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    WaitWord seq;  // bumped whenever the queue gets work
};

// Items of PM's popup menus (the system menu).
struct MenuItem {
    std::string text;
    USHORT command = 0;
    bool enabled = true;
};

struct Window {
    HWND hwnd = 0;
    HWND owner = 0;
    std::string className;
    PFNWP proc = nullptr;
    ULONG classStyle = 0;
    ULONG style = 0;  // WS_* (WS_VISIBLE is kept in the node)
    std::string text;
    std::shared_ptr<MessageQueue> queue;  // null for the desktop
    bool vrnNotify = false;
    int vrnDisabled = 0;  // changes in progress that sent this window WM_VRNDISABLED
    bool destroying = false;
    bool pmDrawn = false;   // frames, menus and the desktop: PM paints them at once
    bool activates = true;  // a click on it activates its frame (not so for menus)
    Region update;          // window coordinates
    std::vector<uint8_t> words;
    std::vector<MenuItem> menu;
    int menuHot = -1;
};

// Colours a thread realised for its notified windows (internal/palette_realisation.h).
struct RealisedPalette {
    uint32_t owner = 0;
    std::thread::id thread;
    uint32_t colours[256] = {};
};

struct ClassInfo {
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cbWindowData = 0;
};

struct State {
    std::mutex lock;
    Layout layout;
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    std::map<std::string, ClassInfo> classes;
    std::unordered_map<HMQ, std::shared_ptr<MessageQueue>> queues;
    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;
    std::vector<RealisedPalette> realised;  // oldest first
    ULONG nextHandle = 0x80000010u;
    int anchorBlocks = 0;
    bool host = false;
    LONG screenCx = 0;
    LONG screenCy = 0;

    ULONG newHandle() {
        ULONG h = nextHandle;
        nextHandle += 0x10;
        return h;
    }
    Window* window(HWND h) {
        if (h == HWND_DESKTOP) h = layout.desktop;
        auto it = windows.find(h);
        return it == windows.end() ? nullptr : it->second.get();
    }
    HWND resolve(HWND h) const { return h == HWND_DESKTOP ? layout.desktop : h; }
};

State& state();

// The calling thread's anchor block, queue and last error.
struct ThreadState {
    HAB hab = 0;
    std::shared_ptr<MessageQueue> queue;
    ERRORID lastError = 0;
    ~ThreadState();
};
ThreadState& threadState();

// Records an error for WinGetLastError; returns value so callers can `return fail(...)`.
template <typename T>
T fail(ERRORID code, T value) {
    threadState().lastError = (SEVERITY_ERROR << 16) | code;
    return value;
}

// Calls the window's procedure on the calling thread (0 for a window without one).
MRESULT callProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Queues a message; the lock is held. Coalesces pointer moves to the same window.
bool postLocked(State& s, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Wakes the thread of a queue.
void wakeQueue(MessageQueue& q);
// Ends a queue: its windows go, pending senders get 0. notify: send WM_DESTROY first.
void endQueue(const std::shared_ptr<MessageQueue>& q, bool notify);

// Removes a window and its children without calling their procedures (their thread ended).
void destroyWindowQuietly(HWND hwnd);

// Applies a change to the layout. Every notified window whose visible region the change alters
// gets WM_VRNDISABLED before it and WM_VRNENABLED after; exposed parts are painted (PM's own
// windows) or invalidated; moved and resized windows get WM_MOVE and WM_SIZE. The change must be
// a pure function of the layout, since it may be tried more than once. False when it refused.
bool changeLayout(const std::function<bool(Layout&)>& change);

// Paints PM's own window (desktop, frame, menu) within the given desktop region; lock held.
void paintPmWindow(State& s, HWND hwnd, const Region& area);
// Height of one item of a popup menu.
LONG menuItemHeight();
// Repaints the whole visible part of a PM-drawn window; lock held.
void repaintPmWindow(State& s, HWND hwnd);
// Publishes the top-level windows to the machine, and shows the palette the active window
// wants; lock held.
void publishWindows(State& s);
// Shows on the screen the colours realised for the active window, or the system palette; lock
// held (palette_realisation.cpp).
void showActivePalette(State& s);
// Forgets the colours a thread realised (its queue ended); lock held.
void forgetRealisedPalettes(State& s, std::thread::id thread);

// PM's own window classes: frames ("#1") and popup menus ("#4").
MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT menuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
inline constexpr const char* kMenuClass = "#4";
// Opens the system menu of a frame below its system-menu button.
void openSystemMenu(HWND frame);
// Turns a keystroke that the calling thread takes off its queue into the command of a frame's
// system key (Alt+F4: the frame's close command); false, and m unchanged, for any other.
bool translateFrameKey(QMSG& m);

// Focus and activation (focus.cpp): focus to hwnd (0: nobody), raising its frame.
bool setFocus(HWND hwnd);

// The pointer (pointer.cpp): current position, and moving it (posting WM_MOUSEMOVE).
POINTL pointerPosition();
void movePointer(LONG x, LONG y);
// Sets or ends the capture; lock held.
void setCaptureLocked(State& s, HWND hwnd);
// Posts a pointer message to the capture window or the window under the pointer; lock held.
void postPointerMessage(State& s, ULONG msg, POINTL desktopPos);

// Host life (anchor_block.cpp / input_router.cpp).
void startInputRouter();
void stopInputRouter();

}  // namespace platform::pm
