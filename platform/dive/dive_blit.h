// DIVE's blitter: one set-up's source rectangle, converted, scaled (nearest) and clipped to the
// set-up's visible rectangles, onto a surface. The pixel work is pixman's.
#pragma once

#include <pixman.h>
#include <platform/dive.h>

#include <cstdint>
#include <vector>

#include "internal/screen_changes.h"

namespace platform::dive {

// What an 8-bit screen's indices show, as the blitter writes onto it. indexed: the screen's
// palette (rgba) and for every 5:5:5 colour its nearest entry (ent), for colour sources.
// fromSource: for a "LUT8" source, the screen entry that shows each source index's colour
// (null: the index itself).
struct ScreenColours {
    const pixman_indexed_t* indexed = nullptr;
    const uint8_t* fromSource = nullptr;
};

struct Surface {
    uint8_t* pixels;
    uint32_t width;
    uint32_t height;
    uint32_t pitchBytes;  // a multiple of 4
    FOURCC fourcc;
    ScreenColours colours{};  // an 8-bit screen's
};

struct Image {
    const uint8_t* pixels;
    uint32_t width;
    uint32_t height;
    uint32_t lineBytes;
    FOURCC fourcc;
};

// Where the set-up puts the image, all in PM terms (origin lower left, y upwards): the window's
// lower-left corner on the screen is (lScreenPosX, lScreenPosY); the destination rectangle
// (lDstPosX, lDstPosY, ulDstWidth, ulDstHeight) and the visible rectangles are relative to that
// corner. The source rectangle counts rows from the top of the image; fInvert turns the image
// upside down.
struct Placement {
    const SETUP_BLITTER* setup;
    const RECTL* visible;
    uint32_t visibleCount;
};

// True when the blitter can take format source onto a screen of format destination: any of
// the six known formats onto any of them. Onto a "LUT8" screen every colour becomes the nearest
// entry of the screen's palette (Surface::colours).
bool canConvert(FOURCC source, FOURCC destination);

// Largest source or destination side the blitter takes: pixman's 16.16 coordinates must hold
// every sample position.
inline constexpr uint32_t kMaxBlitSide = 16384;

// One blit. Reads only the image's width x height pixels (rows lineBytes apart), writes only
// inside the visible rectangles, the destination rectangle and the surface. palette holds the
// colours of "LUT8" sources. scratch keeps its memory from one blit to the next. written, when
// given, receives the surface rectangle that holds every pixel written (empty when none was).
// ERROR_INVALID_PARAMETER when the source rectangle does not lie inside the image or the image's
// format is not the set-up's; ERROR_NOT_SUPPORTED for a conversion the blitter cannot make (a
// colour source onto an 8-bit surface without its colours' indexed table among them).
APIRET blit(const Image& image, const Placement& placement, const pixman_indexed_t& palette,
            const Surface& surface, std::vector<uint8_t>& scratch, ScreenArea* written = nullptr);

}  // namespace platform::dive
