// WinLoadDlg: a dialog template from a module's resources becomes a frame window whose
// procedure is the dialog procedure, with its controls as children in template order. The
// template's size is the dialog's inside: the frame's border and title row come on top, so no
// control lies under them.
#include <platform/dos.h>
#include <platform/pm.h>

#include <cstdio>

#include "controls/control.h"
#include "dialog_manager.h"
#include "dialog_template.h"
#include "dialog_units.h"
#include "frame_layout.h"
#include "internal/pm_state.h"
#include "module_resources.h"

using namespace platform::pm;

namespace {

// Gives the frame the dialog procedure in place of the frame's own.
void useDialogProc(HWND frame, PFNWP proc) {
    // Builds a dialog window from its template. WinLoadDlg finds and parses the module's resource
    // text, turns dialog units into pixels, creates a hidden frame, gives it the caller's
    // procedure and adds the controls as children. The controls are recorded with addDialog before
    // WM_INITDLG is sent, so the procedure can already use the dialog functions on them, and the
    // window is shown only after that message returns. If a control cannot be created, the frame
    // is destroyed again.
    State& s = state();
    std::lock_guard guard(s.lock);
    if (Window* w = s.window(frame)) w->proc = proc;
}

// Returns the frame on success, even for a template without controls, and 0 at the first control
// that fails. The caller then destroys the frame.
HWND createControls(HWND frame, const DialogTemplate& t, const DialogUnits& u, LONG border,
                    std::vector<HWND>& made) {
    for (const ControlTemplate& c : t.controls) {
        // Template positions count from the inside of the dialog but children are placed from the
        // frame's corner, so the border is added. HWND_BOTTOM puts each control behind the earlier
        // ones, which keeps template order.
        HWND h = WinCreateWindow(frame, c.className.c_str(), c.text.c_str(), c.style,
                                 border + u.x(c.x), border + u.y(c.y), u.x(c.cx), u.y(c.cy), frame,
                                 HWND_BOTTOM, c.id, nullptr, nullptr);
        if (!h) return 0;
        if (c.fontPoints)
            if (auto control = controlOf(h))
                control->setTextStyle({pixelsForPoints(c.fontPoints), c.fontBold});
        made.push_back(h);
    }
    return frame;
}

}  // namespace

extern "C" HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP dialogProc, HMODULE hmod,
                           ULONG id, PVOID createParams) {
    if (!dialogProc || hmod == 0) return fail<HWND>(PMERR_PARAMETER_OUT_OF_RANGE, 0);
    std::optional<std::string> resources = moduleResources(hmod);
    if (!resources) return fail<HWND>(PMERR_RESOURCE_NOT_FOUND, 0);
    std::string why;
    std::optional<DialogTemplate> t = findDialogTemplate(*resources, id, &why);
    if (!t) {
        std::fprintf(stderr, "WinLoadDlg: dialog template %lu: %s\n",
                     static_cast<unsigned long>(id), why.c_str());
        return fail<HWND>(PMERR_RESOURCE_NOT_FOUND, 0);
    }
    registerControlClasses();
    DialogUnits u = dialogUnits();
    // Position and size are rounded separately so that the size does not depend on the position.
    // With an average width of 7, x = 3 and cx = 3 give 5 + 5 = 10, while converting 6 at once
    // would give 11.
    RECTL inside{u.x(t->x), u.y(t->y), u.x(t->x) + u.x(t->cx), u.y(t->y) + u.y(t->cy)};
    RECTL outer = frameFromClient(t->frameFlags, inside);
    FRAMECDATA data{sizeof(FRAMECDATA), t->frameFlags, static_cast<USHORT>(hmod),
                    static_cast<USHORT>(id)};
    HWND frame =
        WinCreateWindow(hwndParent, WC_FRAME, t->title.c_str(), t->style & ~WS_VISIBLE, outer.xLeft,
                        outer.yBottom, outer.xRight - outer.xLeft, outer.yTop - outer.yBottom,
                        hwndOwner, HWND_TOP, t->frameId, &data, nullptr);
    if (!frame) return 0;
    useDialogProc(frame, dialogProc);
    std::vector<HWND> controls;
    if (!createControls(frame, *t, u, frameMetrics(t->frameFlags).border, controls)) {
        // The error is saved first and put back afterwards, because destroying the frame may
        // replace it.
        ERRORID error = WinGetLastError(0);
        WinDestroyWindow(frame);
        threadState().lastError = error;
        return 0;
    }
    addDialog(frame, controls);
    HWND first = 0;
    // Both lists share their indexes, since createControls adds one handle for each template
    // entry.
    for (size_t i = 0; i < controls.size() && !first; ++i)
        if (t->controls[i].style & WS_TABSTOP) first = controls[i];
    // A nonzero reply means that the procedure has set the focus itself, so it is not moved below.
    bool focusSet = LONGFROMMR(WinSendMsg(frame, WM_INITDLG, MPFROMHWND(first), createParams));
    if (!WinIsWindow(0, frame)) return 0;  // the procedure destroyed it
    if (t->style & WS_VISIBLE) {
        WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
        if (!focusSet) WinSetFocus(HWND_DESKTOP, first ? first : frame);
    }
    return frame;
}
