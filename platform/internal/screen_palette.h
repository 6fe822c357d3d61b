// The colours of the desktop screen when it is an 8-bit ("LUT8") one: the palette its indices
// show, kept in the machine with the screen. It starts as the machine's system palette and
// changes while a window that realised colours of its own is active (platform/pm). Colours
// are 0x00RRGGBB words. Internal to the platform.
#pragma once

#include <cstdint>

namespace platform {

// The machine's system palette: every colour PM paints with (internal/pm_colours.h), then a
// 6 x 6 x 6 colour cube and greys between the cube's for everything else; no colour twice.
const uint32_t (&systemPalette())[256];

// The colours the desktop screen shows now. Any thread of any process of the machine may ask;
// a read that meets a change may mix old and new entries, and the change then marks the whole
// screen changed, so whoever shows it reads again. The system palette without a machine or a
// desktop screen.
void screenPalette(uint32_t (&out)[256]);

// Shows colours on the desktop screen; when they differ from what it shows, the whole screen is
// marked changed. Takes the machine lock (which the caller must not hold) only then. The
// callers are PM's, all under PM's lock: one writer at a time.
void showScreenPalette(const uint32_t (&colours)[256]);

}  // namespace platform
