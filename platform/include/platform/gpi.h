// GPI: presentation spaces of windows and regions (rectangle sets) in them. A region's
// coordinates are those of its presentation space's window: origin lower left, y upwards,
// right and top edges exclusive.
#pragma once

#include <platform/export.h>
#include <platform/os2def.h>

#ifndef __cplusplus
#include <assert.h>  // static_assert
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef ULONG HPS;
typedef ULONG HRGN;
typedef ULONG HDC;
typedef ULONG HBITMAP;
typedef BYTE* PBYTE;

typedef struct SIZEL {
    LONG cx;
    LONG cy;
} SIZEL;
typedef SIZEL* PSIZEL;

// Control record of GpiQueryRegionRects.
typedef struct RGNRECT {
    ULONG ircStart;     // 1-based index of the first rectangle wanted (0 is taken as 1)
    ULONG crc;          // room in the output array
    ULONG crcReturned;  // out: rectangles written; with no array, the region's rectangle count
    ULONG ulDirection;  // RECTDIR_*
} RGNRECT;
typedef RGNRECT* PRGNRECT;

#define RECTDIR_LFRT_TOPBOT PLATFORM_CONSTANT(ULONG, 1)  // left to right, then top to bottom
#define RECTDIR_RTLF_TOPBOT PLATFORM_CONSTANT(ULONG, 2)
#define RECTDIR_LFRT_BOTTOP PLATFORM_CONSTANT(ULONG, 3)
#define RECTDIR_RTLF_BOTTOP PLATFORM_CONSTANT(ULONG, 4)

#define RGN_ERROR PLATFORM_CONSTANT(LONG, 0)
#define RGN_NULL PLATFORM_CONSTANT(LONG, 1)
#define RGN_RECT PLATFORM_CONSTANT(LONG, 2)
#define RGN_COMPLEX PLATFORM_CONSTANT(LONG, 3)

#define CRGN_OR PLATFORM_CONSTANT(LONG, 1)
#define CRGN_COPY PLATFORM_CONSTANT(LONG, 2)
#define CRGN_XOR PLATFORM_CONSTANT(LONG, 4)
#define CRGN_AND PLATFORM_CONSTANT(LONG, 6)
#define CRGN_DIFF PLATFORM_CONSTANT(LONG, 7)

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

// ---- Device contexts, presentation spaces on them, bitmaps
// ---------------------------------------

// DevOpenDC's types; only memory device contexts exist here.
#define OD_MEMORY PLATFORM_CONSTANT(LONG, 8)
#define DEV_ERROR PLATFORM_CONSTANT(HDC, 0)

// DevOpenDC's open data: the fields a caller may give, all optional here.
typedef struct DEVOPENSTRUC {
    PCSZ pszLogAddress;
    PCSZ pszDriverName;  // "DISPLAY": pixels like the screen's
    PVOID pdriv;
    PCSZ pszDataType;
    PCSZ pszComment;
} DEVOPENSTRUC;
typedef DEVOPENSTRUC* PDEVOPENDATA;

// GpiCreatePS options: units and association.
#define PU_PELS PLATFORM_CONSTANT(ULONG, 0x0008)
#define GPIT_MICRO PLATFORM_CONSTANT(ULONG, 0x1000)
#define GPIA_ASSOC PLATFORM_CONSTANT(ULONG, 0x4000)
#define GPI_ERROR PLATFORM_CONSTANT(HPS, 0)

// A bitmap's description: a 64-byte record, every field not named here zero. Pixel data that
// comes with it holds cy rows, bottom row first, each cx pixels of cBitCount bits (24: blue,
// green, red bytes) padded with zeros to a multiple of 4 bytes.
typedef struct BITMAPINFOHEADER2 {
    ULONG cbFix;       // 64, the record's length
    ULONG cx;          // width in pixels
    ULONG cy;          // height in pixels
    USHORT cPlanes;    // 1
    USHORT cBitCount;  // 24
    ULONG ulCompression;
    ULONG cbImage;  // the data's length in bytes, or 0 for what cx, cy and cBitCount give
    ULONG reserved[10];
} BITMAPINFOHEADER2;
static_assert(sizeof(BITMAPINFOHEADER2) == 64, "BITMAPINFOHEADER2 is 64 bytes");
typedef BITMAPINFOHEADER2* PBITMAPINFOHEADER2;
typedef BITMAPINFOHEADER2 BITMAPINFO2;  // no colour table for 24-bit bitmaps
typedef BITMAPINFO2* PBITMAPINFO2;

// GpiCreateBitmap option: fill the bitmap from the data given.
#define CBM_INIT PLATFORM_CONSTANT(ULONG, 0x0004)

// A memory device context (type OD_MEMORY, token "*"); DEV_ERROR for any other type.
PLATFORM_API HDC DevOpenDC(ULONG hab, LONG type, PCSZ token, LONG count, PDEVOPENDATA data,
                           HDC compatible);
// Closes a device context; its presentation space must have been destroyed first.
PLATFORM_API HDC DevCloseDC(HDC hdc);
// A presentation space on a device context (GPIA_ASSOC), in pixel units; GPI_ERROR on error.
PLATFORM_API HPS GpiCreatePS(ULONG hab, HDC hdc, PSIZEL size, ULONG options);
PLATFORM_API BOOL GpiDestroyPS(HPS hps);
// A 24-bit bitmap of header's size, with CBM_INIT filled from data as info describes it (the
// same record as header). 0 for a header or info that does not add up (WinGetLastError says
// why): the data is read only when every size agrees, and never past what they give. The
// bitmap lives in the machine's shared arena, so once it is on the clipboard any process of
// the machine can read it.
PLATFORM_API HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* header, ULONG options,
                                     const BYTE* data, const BITMAPINFO2* info);
// Deletes a bitmap this process made and still owns (not one handed to the clipboard).
PLATFORM_API BOOL GpiDeleteBitmap(HBITMAP hbm);

#ifdef __cplusplus
}  // extern "C"
#endif
