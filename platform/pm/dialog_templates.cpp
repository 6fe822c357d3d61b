// Dialog templates are resources of a module (its file, as DosQueryModuleHandle found it). No
// module of this system carries dialog resources yet, so a load reports the template missing
// and creates nothing; the caller's failure path runs as it would for any missing template.
#include <platform/dos.h>
#include <platform/pm.h>

#include "internal/pm_state.h"

using platform::pm::fail;

extern "C" HWND WinLoadDlg(HWND, HWND, PFNWP dialogProc, HMODULE hmod, ULONG, PVOID) {
    char file[4096];
    if (!dialogProc || hmod == 0 || DosQueryModuleName(hmod, sizeof file, file) != NO_ERROR)
        return fail<HWND>(PMERR_PARAMETER_OUT_OF_RANGE, 0);
    return fail<HWND>(PMERR_RESOURCE_NOT_FOUND, 0);
}
