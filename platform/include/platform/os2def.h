// Basic types of the platform API. Handles and ids are 32-bit words, as the client record and
// the server protocol carry them.
#pragma once

#include <cstdint>

using ULONG = uint32_t;
using LONG = int32_t;
using USHORT = uint16_t;
using SHORT = int16_t;
using BYTE = uint8_t;
using BOOL = uint32_t;
using APIRET = uint32_t;
using PSZ = char*;
using PCSZ = const char*;
using PVOID = void*;
using PPVOID = void**;
using PULONG = ULONG*;

using PID = ULONG;
using TID = ULONG;
using HEV = ULONG;
using HMTX = ULONG;
using HQUEUE = ULONG;
using HMODULE = ULONG;
using HFILE = ULONG;
using PPID = PID*;
using PTID = TID*;
using PHEV = HEV*;
using PHMTX = HMTX*;
using PHQUEUE = HQUEUE*;
using PHMODULE = HMODULE*;

using MPARAM = void*;
using MRESULT = void*;
using HWND = ULONG;

// A point and a rectangle in PM coordinates: origin lower left, y upwards; a rectangle's right
// and top edges are exclusive.
struct POINTL {
    LONG x;
    LONG y;
};
using PPOINTL = POINTL*;

struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};
using PRECTL = RECTL*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
