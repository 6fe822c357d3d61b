// GPI: presentation spaces of windows and regions (rectangle sets) in them. A region's
// coordinates are those of its presentation space's window: origin lower left, y upwards,
// right and top edges exclusive.
#pragma once

#include <platform/export.h>
#include <platform/os2def.h>

extern "C" {

using HPS = ULONG;
using HRGN = ULONG;

// Control record of GpiQueryRegionRects.
struct RGNRECT {
    ULONG ircStart;     // 1-based index of the first rectangle wanted (0 is taken as 1)
    ULONG crc;          // room in the output array
    ULONG crcReturned;  // out: rectangles written; with no array, the region's rectangle count
    ULONG ulDirection;  // RECTDIR_*
};
using PRGNRECT = RGNRECT*;

inline constexpr ULONG RECTDIR_LFRT_TOPBOT = 1;  // left to right, then top to bottom
inline constexpr ULONG RECTDIR_RTLF_TOPBOT = 2;
inline constexpr ULONG RECTDIR_LFRT_BOTTOP = 3;
inline constexpr ULONG RECTDIR_RTLF_BOTTOP = 4;

inline constexpr LONG RGN_ERROR = 0;
inline constexpr LONG RGN_NULL = 1;
inline constexpr LONG RGN_RECT = 2;
inline constexpr LONG RGN_COMPLEX = 3;

inline constexpr LONG CRGN_OR = 1;
inline constexpr LONG CRGN_COPY = 2;
inline constexpr LONG CRGN_XOR = 4;
inline constexpr LONG CRGN_AND = 6;
inline constexpr LONG CRGN_DIFF = 7;

// A region from count rectangles (none: an empty region); 0 on error.
PLATFORM_API HRGN GpiCreateRegion(HPS hps, LONG count, const RECTL* rects);
PLATFORM_API BOOL GpiDestroyRegion(HPS hps, HRGN hrgn);
// Replaces the region's contents by count rectangles.
PLATFORM_API BOOL GpiSetRegion(HPS hps, HRGN hrgn, LONG count, const RECTL* rects);
// dest = src1 op src2 (CRGN_COPY ignores src2); the result's RGN_* kind, RGN_ERROR on error.
PLATFORM_API LONG GpiCombineRegion(HPS hps, HRGN dest, HRGN src1, HRGN src2, LONG mode);
// The bounding box; the region's RGN_* kind.
PLATFORM_API LONG GpiQueryRegionBox(HPS hps, HRGN hrgn, PRECTL box);
// The region's rectangles (limited to *bound when it is given) in the order of ulDirection.
// With no output array, crcReturned is the number of rectangles there are.
PLATFORM_API BOOL GpiQueryRegionRects(HPS hps, HRGN hrgn, const RECTL* bound, PRGNRECT control,
                                      PRECTL rects);

}  // extern "C"
