// Profiles: small files of binary values stored under (application, key) names.
//
// The file is text that a person can read and mend: a version line, "[application]" sections,
// "key = 1e 02 ..." lines with the value's bytes in hex, and an END line, so a truncated file is
// noticed. Every change is written at once and atomically (temporary file, flush, rename): a
// crash or a full disk leaves the previous contents in place. A damaged file is never read in
// part and never overwritten; opening it fails with ERROR_PROFILE_DAMAGED and a line on stderr
// that names the place.
#pragma once

#include <platform/errors.h>
#include <platform/export.h>
#include <platform/os2def.h>
#include <platform/pm.h>

extern "C" {

using HINI = ULONG;

// Opens (or, when it does not exist yet, prepares to create) the profile file. The anchor block
// is not needed for files and may be 0. Returns 0 on failure.
PLATFORM_API HINI PrfOpenProfile(HAB hab, PCSZ fileName);
PLATFORM_API BOOL PrfCloseProfile(HINI hini);

// The size of a value. With a null key: the size of the list of the application's key names;
// with a null application: of the list of application names. A list holds each name followed
// by a NUL, then one more NUL. For a missing entry: FALSE and a size of 0.
PLATFORM_API BOOL PrfQueryProfileSize(HINI hini, PCSZ application, PCSZ key, PULONG size);
// Copies the value (or list, as above) into buffer; *length is the buffer's size on entry and
// the number of bytes copied on return. FALSE with ERROR_BUFFER_OVERFLOW when the buffer was too
// small (it then holds the first *length bytes).
PLATFORM_API BOOL PrfQueryProfileData(HINI hini, PCSZ application, PCSZ key, PVOID buffer,
                                      PULONG length);
// Stores length bytes under (application, key). Null data removes the key; a null key (with
// null data) removes the whole application. Values are limited to PRF_MAX_VALUE bytes.
PLATFORM_API BOOL PrfWriteProfileData(HINI hini, PCSZ application, PCSZ key, PVOID data,
                                      ULONG length);

// The result of the calling thread's last profile call (NO_ERROR after a success). Profile calls
// keep it themselves, apart from WinGetLastError, so that a program reading or writing profiles
// needs no anchor block to learn why a call failed.
PLATFORM_API APIRET PrfQueryLastError(void);

inline constexpr ULONG PRF_MAX_VALUE = 1u << 20;

}  // extern "C"
