// The 8-bit frame's palette as the display thread hands it on. The game sets colours on its own
// thread whenever it likes (KVC_setColor writes each entry as one whole 32-bit word), so the
// display thread reads a copy taken entry by entry, each entry whole.
#pragma once

#include <platform/os2def.h>

inline constexpr ULONG kPaletteBytes = 256 * 4;

// The 256 entries (blue, green, red, spare) as they are now; all zero without a session.
void copyFramePalette(BYTE (&out)[kPaletteBytes]);
