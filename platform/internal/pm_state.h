// PM's process-local state: windows, their geometry, message queues, classes, focus, capture.
// One mutex guards all of it; it is never held while a window procedure runs or a thread waits.
// This header holds the records only; what PM's files do with them is declared in headers of
// their own beside it (pm_layout.h, pm_message_queue.h, pm_focus.h, pm_pointer.h, ...).
#pragma once

#include <platform/pm.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "internal/pm_wait_words.h"
#include "internal/region.h"

namespace platform::pm {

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

// A dialog's own part of its window: its controls in template order (the tab and group order
// that the dialog manager and the controls both follow), its last focused control, and the
// result it was dismissed with.
struct DialogRecord {
    std::vector<HWND> controls;
    HWND lastFocus = 0;
    ULONG result = 0;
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
    std::optional<DialogRecord> dialog;  // dialogs only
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
    // The controls of a dialog in template order; for a window that is no dialog, its children
    // front to back.
    std::vector<HWND> controlOrder(HWND parent) const {
        HWND h = resolve(parent);
        if (auto it = windows.find(h); it != windows.end() && it->second->dialog)
            return it->second->dialog->controls;
        const Node* n = layout.find(h);
        return n ? n->children : std::vector<HWND>{};
    }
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

}  // namespace platform::pm
