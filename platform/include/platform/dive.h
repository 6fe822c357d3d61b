// DIVE: the direct video interface over the desktop's screen surface. Image buffers name memory
// that stays the caller's; the blitter converts, scales (nearest) and clips into the visible
// rectangles of its set-up; direct writes into the screen are bracketed by
// DiveAcquireFrameBuffer/DiveDeacquireFrameBuffer, which tell whoever shows the screen that it
// changed.
#pragma once

#include <platform/errors.h>
#include <platform/export.h>
#include <platform/os2def.h>

extern "C" {

using HDIVE = ULONG;
using FOURCC = ULONG;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
    return static_cast<FOURCC>(static_cast<uint8_t>(a)) |
           static_cast<FOURCC>(static_cast<uint8_t>(b)) << 8 |
           static_cast<FOURCC>(static_cast<uint8_t>(c)) << 16 |
           static_cast<FOURCC>(static_cast<uint8_t>(d)) << 24;
}

inline constexpr FOURCC FOURCC_LUT8 = mmioFOURCC('L', 'U', 'T', '8');
inline constexpr FOURCC FOURCC_R565 = mmioFOURCC('R', '5', '6', '5');
inline constexpr FOURCC FOURCC_R555 = mmioFOURCC('R', '5', '5', '5');
inline constexpr FOURCC FOURCC_LE12 = mmioFOURCC('L', 'E', '1', '2');
inline constexpr FOURCC FOURCC_RGB3 = mmioFOURCC('R', 'G', 'B', '3');
inline constexpr FOURCC FOURCC_BGR3 = mmioFOURCC('B', 'G', 'R', '3');
inline constexpr FOURCC FOURCC_RGB4 = mmioFOURCC('R', 'G', 'B', '4');
inline constexpr FOURCC FOURCC_BGR4 = mmioFOURCC('B', 'G', 'R', '4');

inline constexpr ULONG DIVE_BUFFER_SCREEN = 0;

struct DIVE_CAPS {
    ULONG ulStructLen;
    ULONG ulPlaneCount;
    BOOL fScreenDirect;  // the screen buffer can be written directly
    BOOL fBankSwitched;  // direct writes need bank switching
    ULONG ulDepth;       // bits per pixel
    ULONG ulHorizontalResolution;
    ULONG ulVerticalResolution;
    ULONG ulScanLineBytes;
    FOURCC fccColorEncoding;
    ULONG ulApertureSize;
    ULONG ulInputFormats;  // number of FOURCCs DIVE's blitter takes
    ULONG ulOutputFormats;
    ULONG ulFormatLength;  // bytes of pFormatData; on return, the bytes needed
    PVOID pFormatData;     // input FOURCCs, then output FOURCCs
};
using PDIVE_CAPS = DIVE_CAPS*;

// The same 17 words as the client record's blitSetup: pVisDstRects is the 32-bit address of
// ulNumDstRects rectangles in the arena.
struct SETUP_BLITTER {
    ULONG ulStructLen;
    ULONG fInvert;
    FOURCC fccSrcColorFormat;
    ULONG ulSrcWidth;
    ULONG ulSrcHeight;
    ULONG ulSrcPosX;
    ULONG ulSrcPosY;
    ULONG ulDitherType;
    FOURCC fccDstColorFormat;
    ULONG ulDstWidth;
    ULONG ulDstHeight;
    LONG lDstPosX;
    LONG lDstPosY;
    LONG lScreenPosX;
    LONG lScreenPosY;
    ULONG ulNumDstRects;
    ULONG pVisDstRects;
};
using PSETUP_BLITTER = SETUP_BLITTER*;
static_assert(sizeof(SETUP_BLITTER) == 68);

PLATFORM_API APIRET DiveQueryCaps(PDIVE_CAPS caps, ULONG planeBuffer);
PLATFORM_API APIRET DiveOpen(HDIVE* dive, BOOL nonScreenInstance, PVOID* frameBuffer);
PLATFORM_API APIRET DiveClose(HDIVE dive);
PLATFORM_API APIRET DiveAllocImageBuffer(HDIVE dive, PULONG bufferNumber, FOURCC format,
                                         ULONG width, ULONG height, ULONG lineBytes, BYTE* image);
PLATFORM_API APIRET DiveFreeImageBuffer(HDIVE dive, ULONG bufferNumber);
PLATFORM_API APIRET DiveSetupBlitter(HDIVE dive,
                                     PSETUP_BLITTER setup);  // null switches the blitter off
PLATFORM_API APIRET DiveSetSourcePalette(HDIVE dive, ULONG first, ULONG count, const BYTE* entries);
// The palette of an 8-bit ("LUT8") screen, entries blue, green, red, spare as above. The screen
// shows the machine's system palette (the colours PM paints with, then a colour cube) until a
// program realises colours of its own: DiveSetDestinationPalette realises entries first to
// first + count - 1 (the others stay as the instance last realised them, the system palette's
// at first) for the windows the calling thread draws into, those that asked for visible-region
// notifications. The screen shows them while one of those windows' frames is the active window
// and the system palette again when another is; null entries give the instance's colours up.
// DiveClose gives them up too. ERROR_NOT_SUPPORTED on a screen without a palette,
// ERROR_INVALID_FUNCTION when the calling thread has no such window.
// DiveQueryDestinationPalette reads the colours the screen shows now. DIVE's blitter writes
// every colour as the nearest entry of that palette.
PLATFORM_API APIRET DiveSetDestinationPalette(HDIVE dive, ULONG first, ULONG count,
                                              const BYTE* entries);
PLATFORM_API APIRET DiveQueryDestinationPalette(HDIVE dive, ULONG first, ULONG count,
                                                BYTE* entries);
PLATFORM_API APIRET DiveBlitImage(HDIVE dive, ULONG sourceBuffer, ULONG destinationBuffer);
PLATFORM_API APIRET DiveAcquireFrameBuffer(HDIVE dive, PRECTL rect);
PLATFORM_API APIRET DiveDeacquireFrameBuffer(HDIVE dive);

}  // extern "C"
