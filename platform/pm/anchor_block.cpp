// Anchor blocks. Until windows exist, every window handle belongs to the process's one block.
#include <platform/pm.h>

extern "C" HAB WinQueryAnchorBlock(HWND hwnd) { return hwnd ? 1 : 0; }
