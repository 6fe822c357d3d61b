// Basic types of the platform API. Handles and ids are 32-bit words, as the client record and
// the server protocol carry them.
//
// This header and the window headers that include it (pm.h, pm_dialogs.h, gpi.h, errors.h)
// compile as C11 and as C++: games written in either language call the same API. Their constants
// are macros with a type (PLATFORM_CONSTANT), so that they are constant expressions in C as well
// (case labels, static initialisers) and keep their exact type in C++.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
#define PLATFORM_CAST(type, value) (static_cast<type>(value))
#define PLATFORM_POINTER_CAST(type, value) (reinterpret_cast<type>(value))
#else
#define PLATFORM_CAST(type, value) ((type)(value))
#define PLATFORM_POINTER_CAST(type, value) ((type)(value))
#endif
// A constant of the given type.
#define PLATFORM_CONSTANT(type, value) PLATFORM_CAST(type, value)

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint8_t BYTE;
typedef uint32_t BOOL;
typedef uint32_t APIRET;
typedef char* PSZ;
typedef const char* PCSZ;
typedef void* PVOID;
typedef void** PPVOID;
typedef ULONG* PULONG;

typedef ULONG PID;
typedef ULONG TID;
typedef ULONG HEV;
typedef ULONG HMTX;
typedef ULONG HQUEUE;
typedef ULONG HMODULE;
typedef ULONG HFILE;
typedef PID* PPID;
typedef TID* PTID;
typedef HEV* PHEV;
typedef HMTX* PHMTX;
typedef HQUEUE* PHQUEUE;
typedef HMODULE* PHMODULE;

typedef void* MPARAM;
typedef void* MRESULT;
typedef ULONG HWND;
// A window procedure; a dialog procedure is one too.
typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// A point and a rectangle in PM coordinates: origin lower left, y upwards; a rectangle's right
// and top edges are exclusive.
typedef struct POINTL {
    LONG x;
    LONG y;
} POINTL;
typedef POINTL* PPOINTL;

typedef struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
} RECTL;
typedef RECTL* PRECTL;

#define TRUE PLATFORM_CONSTANT(BOOL, 1)
#define FALSE PLATFORM_CONSTANT(BOOL, 0)
