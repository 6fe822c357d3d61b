// Result codes of the platform API. The values are those that callers of the original system
// test for; every platform module returns its errors from this one list.
#pragma once

#include <platform/os2def.h>

inline constexpr APIRET NO_ERROR = 0;
inline constexpr APIRET ERROR_INVALID_FUNCTION = 1;
inline constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
inline constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
inline constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr APIRET ERROR_ACCESS_DENIED = 5;
inline constexpr APIRET ERROR_INVALID_HANDLE = 6;
inline constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr APIRET ERROR_WRITE_FAULT = 29;
inline constexpr APIRET ERROR_READ_FAULT = 30;
inline constexpr APIRET ERROR_NOT_SUPPORTED = 50;
inline constexpr APIRET ERROR_INVALID_PARAMETER = 87;
inline constexpr APIRET ERROR_INTERRUPT = 95;
inline constexpr APIRET ERROR_TOO_MANY_SEMAPHORES = 100;
inline constexpr APIRET ERROR_SEM_OWNER_DIED = 105;
inline constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
inline constexpr APIRET ERROR_DISK_FULL = 112;
inline constexpr APIRET ERROR_INVALID_NAME = 123;
inline constexpr APIRET ERROR_BUSY = 170;
inline constexpr APIRET ERROR_SEM_NOT_FOUND = 187;
inline constexpr APIRET ERROR_DUPLICATE_NAME = 285;
inline constexpr APIRET ERROR_NOT_OWNER = 288;
inline constexpr APIRET ERROR_TOO_MANY_POSTS = 298;
inline constexpr APIRET ERROR_ALREADY_POSTED = 299;
inline constexpr APIRET ERROR_ALREADY_RESET = 300;
inline constexpr APIRET ERROR_SEM_BUSY = 301;
inline constexpr APIRET ERROR_INVALID_THREADID = 309;
inline constexpr APIRET ERROR_QUE_PROC_NOT_OWNED = 330;
inline constexpr APIRET ERROR_QUE_DUPLICATE = 332;
inline constexpr APIRET ERROR_QUE_NO_MEMORY = 334;
inline constexpr APIRET ERROR_QUE_INVALID_HANDLE = 337;
inline constexpr APIRET ERROR_QUE_EMPTY = 342;
inline constexpr APIRET ERROR_QUE_NAME_NOT_EXIST = 343;
inline constexpr APIRET ERROR_SMG_SESSION_NOT_FOUND = 369;
inline constexpr APIRET ERROR_SMG_NOT_PARENT = 460;
inline constexpr APIRET ERROR_INVALID_ADDRESS = 487;
inline constexpr APIRET ERROR_MOD_NOT_FOUND = 526;
inline constexpr APIRET ERROR_TIMEOUT = 640;

// The platform could not attach this process to its machine (see stderr for why).
inline constexpr APIRET ERROR_PLATFORM_NO_MACHINE = 0x8001;
// A profile file is damaged or truncated (see stderr for the line and the reason).
inline constexpr APIRET ERROR_PROFILE_DAMAGED = 0x8002;
// A profile has no such application or key.
inline constexpr APIRET ERROR_PROFILE_NOT_FOUND = 0x8003;
