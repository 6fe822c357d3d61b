// The 8-bit frame's palette: 256 entries of blue, green, red and a spare byte, in the library's
// own memory. The game sets entries on its own thread while the display thread, the listener
// thread and the capture read them, so each entry is one 32-bit word, written and read whole.
// The server's request record gets a copy only when a palette request carries it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zentravo {

inline constexpr size_t kPaletteBytes = 256 * 4;

// Sets entry index to the colour (the spare byte stays 0); false for an index outside 0..255.
bool setPaletteEntry(int32_t index, uint8_t red, uint8_t green, uint8_t blue);
// Entry index as blue | green << 8 | red << 16; false for an index outside 0..255.
bool paletteEntry(int32_t index, uint32_t* entry);
// All 256 entries as bytes blue, green, red, spare, as DIVE, the server and the capture take
// them. Each entry is one the game set, though a game setting entries meanwhile may be caught
// half way through its table.
void copyPalette(uint8_t (&out)[kPaletteBytes]);
// The entries where they live, for the direct blitters, which read each entry whole
// themselves (loadPalette).
const uint8_t* livePalette();
// Every entry black again, for a new session.
void clearPalette();

// Takes the palette change (paletteChanged) for a present that sends the palette on: the flag
// is read and cleared in one step before the palette is copied, so a change the game makes
// after this step raises the flag again and goes out with the next present.
bool takePaletteChange();

}  // namespace zentravo
