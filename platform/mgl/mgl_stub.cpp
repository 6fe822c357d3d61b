// Placeholder definitions so that the server links while MGL is being filled in.
#include <platform/mgl.h>

extern "C" {
// Fixed answers for the MGL and EVT entry points: arguments are ignored and no state is kept.
// MGL_init returns 0 and MGL_result grNoInit, the lookups and creators give -1 or null, and the
// remaining actions do nothing or return 0.
int MGL_init(const char*, const char*) { return 0; }
void MGL_exit(void) {}
int MGL_result(void) { return grNoInit; }
const char* MGL_errorMsg(int) { return "MGL is not initialised"; }
void MGL_fatalError(const char*) {}
void MGL_checkIdentityPalette(int) {}
int MGL_addCustomMode(int, int, int) { return 0; }
int MGL_findMode(int, int, int) { return -1; }
MGLDC* MGL_createDisplayDC(int, int, int) { return nullptr; }
MGLDC* MGL_createCustomDC(int, int, int, pixel_format_t*, int, void*, ULONG) { return nullptr; }
int MGL_destroyDC(MGLDC*) { return 0; }
void* MGL_surfaceOf(MGLDC*) { return nullptr; }
// -1 and not 0: the size calls give the largest coordinate, so 0 would describe a context one
// pixel wide.
int MGL_sizex(MGLDC*) { return -1; }
int MGL_sizey(MGLDC*) { return -1; }
void MGL_bitBltCoord(MGLDC*, MGLDC*, int, int, int, int, int, int, int) {}
void MGL_stretchBltCoord(MGLDC*, MGLDC*, int, int, int, int, int, int, int, int, int) {}
void MGL_setPaletteEntry(MGLDC*, int, uint8_t, uint8_t, uint8_t) {}
void MGL_realizePalette(MGLDC*, int, int, int) {}
int EVT_getNext(event_t*, uint32_t) { return 0; }
void EVT_setMousePos(int, int) {}
void MGL_setSuspendAppCallback(MGL_suspend_cb_t) {}
}
