// Control-program services: shared memory in the 32-bit arena, event and mutex semaphores,
// queues, threads, sessions, the millisecond counter and module handles. Every object lives
// in the machine this process belongs to (PLATFORM_MACHINE), so several processes of one
// machine share them and two machines never see each other's names.
#pragma once

#include <platform/errors.h>
#include <platform/export.h>
#include <platform/os2def.h>

extern "C" {

// ---- Shared memory ----------------------------------------------------------------------------
inline constexpr ULONG PAG_READ = 0x0001;
inline constexpr ULONG PAG_WRITE = 0x0002;
inline constexpr ULONG PAG_EXECUTE = 0x0004;
inline constexpr ULONG PAG_COMMIT = 0x0010;
inline constexpr ULONG OBJ_GETTABLE = 0x0100;
inline constexpr ULONG OBJ_GIVEABLE = 0x0200;
inline constexpr ULONG PAG_SHARED = 0x2000;
inline constexpr ULONG PAG_BASE = 0x10000;

// Allocates cb bytes of zeroed shared memory at an address below 4 GiB that is the same in
// every process of the machine. Only unnamed blocks are supported (name must be null).
PLATFORM_API APIRET DosAllocSharedMem(PPVOID ppb, PCSZ name, ULONG cb, ULONG flags);
// Gives this process access to a gettable block by its address.
PLATFORM_API APIRET DosGetSharedMem(PVOID pb, ULONG flags);
// Gives up this process's access; the block is freed when no process has access any more.
PLATFORM_API APIRET DosFreeMem(PVOID pb);
// For an address inside a block this process may use: the bytes from pb to the end of the
// block (whole 64 KiB arena units, as mapped) and its flags (PAG_COMMIT, PAG_READ, PAG_WRITE,
// PAG_SHARED, and PAG_BASE when pb is the block's first byte). ERROR_INVALID_ADDRESS otherwise.
PLATFORM_API APIRET DosQueryMem(PVOID pb, PULONG pcb, PULONG pFlag);

// ---- Semaphores -------------------------------------------------------------------------------
inline constexpr ULONG DC_SEM_SHARED = 0x01;
inline constexpr ULONG SEM_INDEFINITE_WAIT = 0xFFFFFFFFu;
inline constexpr ULONG SEM_IMMEDIATE_RETURN = 0;

// Names are "\SEM32\..." and compared without regard to case. A named semaphore is shared.
PLATFORM_API APIRET DosCreateEventSem(PCSZ name, PHEV phev, ULONG attr, BOOL posted);
PLATFORM_API APIRET DosOpenEventSem(PCSZ name, PHEV phev);
PLATFORM_API APIRET DosCloseEventSem(HEV hev);
// Returns ERROR_ALREADY_POSTED (the post still counts) when the semaphore was posted already.
PLATFORM_API APIRET DosPostEventSem(HEV hev);
// Stores the post count and clears it; ERROR_ALREADY_RESET when it was zero.
PLATFORM_API APIRET DosResetEventSem(HEV hev, PULONG count);
PLATFORM_API APIRET DosQueryEventSem(HEV hev, PULONG count);
// Waits until posted: ERROR_TIMEOUT when the limit runs out, ERROR_INTERRUPT when the thread
// was killed, ERROR_SEM_OWNER_DIED when another process that had a shared semaphore open died.
PLATFORM_API APIRET DosWaitEventSem(HEV hev, ULONG timeoutMs);

PLATFORM_API APIRET DosCreateMutexSem(PCSZ name, PHMTX phmtx, ULONG attr, BOOL owned);
PLATFORM_API APIRET DosOpenMutexSem(PCSZ name, PHMTX phmtx);
PLATFORM_API APIRET DosCloseMutexSem(HMTX hmtx);
// Recursive per thread. ERROR_SEM_OWNER_DIED: the previous owner's process died; the caller
// owns the mutex now.
PLATFORM_API APIRET DosRequestMutexSem(HMTX hmtx, ULONG timeoutMs);
PLATFORM_API APIRET DosReleaseMutexSem(HMTX hmtx);

// ---- Queues -----------------------------------------------------------------------------------
inline constexpr ULONG QUE_FIFO = 0;
inline constexpr ULONG QUE_LIFO = 1;
inline constexpr ULONG QUE_PRIORITY = 2;
inline constexpr ULONG QUE_NOCONVERT_ADDRESS = 0;
inline constexpr ULONG QUE_CONVERT_ADDRESS = 4;
inline constexpr BOOL DCWW_WAIT = 0;
inline constexpr BOOL DCWW_NOWAIT = 1;

struct REQUESTDATA {
    PID pid;       // the writer's process id
    ULONG ulData;  // the request word
};
using PREQUESTDATA = REQUESTDATA*;

// Names are "\QUEUES\...". Only the creating process reads; any process of the machine writes.
PLATFORM_API APIRET DosCreateQueue(PHQUEUE phq, ULONG priority, PCSZ name);
PLATFORM_API APIRET DosOpenQueue(PPID ppid, PHQUEUE phq, PCSZ name);
// The data word is 32 bits: pbData must be a 32-bit address or a value cast to a pointer.
PLATFORM_API APIRET DosWriteQueue(HQUEUE hq, ULONG request, ULONG cbData, PVOID pbData,
                                  ULONG priority);
// With DCWW_NOWAIT and an empty queue: ERROR_QUE_EMPTY, and hsem is posted whenever an element
// arrives from then on. With DCWW_WAIT: blocks until an element arrives, the queue is closed
// (ERROR_QUE_INVALID_HANDLE) or the thread is killed (ERROR_INTERRUPT).
PLATFORM_API APIRET DosReadQueue(HQUEUE hq, PREQUESTDATA request, PULONG cbData, PPVOID pbData,
                                 ULONG element, BOOL wait, BYTE* priority, HEV hsem);
PLATFORM_API APIRET DosQueryQueue(HQUEUE hq, PULONG count);
// The owner's close ends the queue: later reads and writes fail with ERROR_QUE_INVALID_HANDLE.
PLATFORM_API APIRET DosCloseQueue(HQUEUE hq);

// ---- Threads ----------------------------------------------------------------------------------
using PFNTHREAD = void (*)(ULONG param);
inline constexpr ULONG CREATE_READY = 0;
inline constexpr ULONG STACK_COMMITTED = 2;

// The stack size is a minimum: threads get at least enough for the C library and sanitizers.
PLATFORM_API APIRET DosCreateThread(PTID ptid, PFNTHREAD fn, ULONG param, ULONG flags,
                                    ULONG stackSize);
// Waits for the thread *ptid to end (tid 0: any thread that DosCreateThread started). A thread
// that ended before the wait counts as ended once; after that, and for a thread that was never
// started, the answer is ERROR_INVALID_THREADID.
PLATFORM_API APIRET DosWaitThread(PTID ptid, ULONG wait);
// Marks the thread killed: its current or next platform wait returns ERROR_INTERRUPT, and so
// does every later one, so its loops end.
PLATFORM_API APIRET DosKillThread(TID tid);
// Thread id of the calling thread (1 is the thread that loaded the platform).
PLATFORM_API TID DosQueryThreadId();

inline constexpr ULONG PRTYS_PROCESS = 0;
inline constexpr ULONG PRTYS_PROCESSTREE = 1;
inline constexpr ULONG PRTYS_THREAD = 2;
inline constexpr ULONG PRTYC_NOCHANGE = 0;
inline constexpr ULONG PRTYC_IDLETIME = 1;
inline constexpr ULONG PRTYC_REGULAR = 2;
inline constexpr ULONG PRTYC_TIMECRITICAL = 3;
inline constexpr ULONG PRTYC_FOREGROUNDSERVER = 4;
// Best effort: never fails a valid call, even where the host refuses the change.
PLATFORM_API APIRET DosSetPriority(ULONG scope, ULONG priorityClass, LONG delta, ULONG id);

// ---- Time -------------------------------------------------------------------------------------
inline constexpr ULONG QSV_MS_COUNT = 14;
// Fills the ULONGs iStart..iLast; QSV_MS_COUNT is the monotonic clock in milliseconds.
PLATFORM_API APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID buffer, ULONG cbBuffer);
// Sleeps; returns ERROR_INTERRUPT early when the thread is killed. 0 yields.
PLATFORM_API APIRET DosSleep(ULONG ms);

// ---- Modules ----------------------------------------------------------------------------------
// Finds a loaded module by name: "Zentravo.DLL" or "ZENTRAVO" finds libzentravo.so.
PLATFORM_API APIRET DosQueryModuleHandle(PCSZ name, PHMODULE phmod);
// The file of a module found by DosQueryModuleHandle.
PLATFORM_API APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PSZ name);

// ---- Sessions ---------------------------------------------------------------------------------
inline constexpr USHORT SSF_RELATED_INDEPENDENT = 0;
inline constexpr USHORT SSF_RELATED_CHILD = 1;
inline constexpr USHORT SSF_FGBG_FORE = 0;
inline constexpr USHORT SSF_FGBG_BACK = 1;
inline constexpr USHORT SSF_INHERTOPT_SHELL = 0;
inline constexpr USHORT SSF_INHERTOPT_PARENT = 1;
inline constexpr USHORT SSF_TYPE_DEFAULT = 0;
inline constexpr USHORT SSF_TYPE_FULLSCREEN = 1;
inline constexpr USHORT SSF_TYPE_WINDOWABLEVIO = 2;
inline constexpr USHORT SSF_TYPE_PM = 3;

struct STARTDATA {
    USHORT Length;  // 32 for the short form used here
    USHORT Related;
    USHORT FgBg;
    USHORT TraceOpt;
    PCSZ PgmTitle;
    PCSZ PgmName;    // found beside this executable, beside the platform library, then on PATH
    PCSZ PgmInputs;  // arguments, separated by blanks
    PVOID TermQ;
    PVOID Environment;
    USHORT InheritOpt;
    USHORT SessionType;
};
using PSTARTDATA = STARTDATA*;

inline constexpr USHORT SET_SESSION_UNCHANGED = 0;
inline constexpr USHORT SET_SESSION_SELECTABLE = 1;
inline constexpr USHORT SET_SESSION_NON_SELECTABLE = 2;

struct STATUSDATA {
    USHORT Length;
    USHORT SelectInd;
    USHORT BondInd;
};
using PSTATUSDATA = STATUSDATA*;

// Starts the program as a session of the calling process's machine: the child inherits the
// environment and therefore the machine.
PLATFORM_API APIRET DosStartSession(PSTARTDATA start, PULONG sessionId, PPID pid);
PLATFORM_API APIRET DosSetSession(ULONG sessionId, PSTATUSDATA status);
// Makes a session the foreground one (0 is the desktop); fails for a session that has ended.
PLATFORM_API APIRET DosSelectSession(ULONG sessionId);

inline constexpr ULONG STOP_SESSION_SPECIFIED = 0;
inline constexpr ULONG STOP_SESSION_ALL = 1;
// Ends a session that the calling process's session started (a child session: its parent is
// the caller's session), or with STOP_SESSION_ALL every such session (the id is then ignored).
// The program is asked to end and, when it has not ended after a short grace, is ended by
// force; a stopped (suspended) program is ended too. Returns once its process has ended and
// what it held on the machine (queues, semaphores, shared memory, the front) is let go, so its
// names are free at once. ERROR_SMG_SESSION_NOT_FOUND for a session that does not run,
// ERROR_SMG_NOT_PARENT for one the caller's session did not start.
PLATFORM_API APIRET DosStopSession(ULONG scope, ULONG sessionId);

}  // extern "C"
