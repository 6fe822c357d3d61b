// Window classes and the default window procedure.
#include <cstring>

#include "internal/pm_state.h"

using namespace platform::pm;

extern "C" {

BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP proc, ULONG style, ULONG cbWindowData) {
    if (!hab || hab != threadState().hab) return fail<BOOL>(PMERR_INVALID_HAB, FALSE);
    // Names that start with '#' belong to PM's own classes.
    if (!className || !*className || className[0] == '#' || !proc)
        return fail<BOOL>(PMERR_PARAMETER_OUT_OF_RANGE, FALSE);
    State& s = state();
    std::lock_guard guard(s.lock);
    s.classes[className] = ClassInfo{proc, style, cbWindowData};
    return TRUE;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    State& s = state();
    switch (msg) {
        case WM_CLOSE:
            // Closing a window ends its thread's message loop.
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        case WM_PAINT: {
            std::lock_guard guard(s.lock);
            if (Window* w = s.window(hwnd)) w->update.clear();
            return nullptr;
        }
        case WM_MOUSEMOVE:
            WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
            return MRFROMLONG(TRUE);
        case WM_SYSCOMMAND: {
            // A client's system commands are its frame's.
            HWND frame = 0;
            {
                std::lock_guard guard(s.lock);
                const Node* n = s.layout.find(s.resolve(hwnd));
                const Node* p = n ? s.layout.find(n->parent) : nullptr;
                if (p && p->isFrame) frame = n->parent;
            }
            return frame ? WinSendMsg(frame, msg, mp1, mp2) : nullptr;
        }
        default:
            return nullptr;
    }
}

}  // extern "C"
