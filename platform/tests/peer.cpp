// A second process for the cross-process tests: it joins the machine named by PLATFORM_MACHINE
// and does one job, reporting on stdout. Usage: platform_peer <job> [arguments...]
#include <platform/dos.h>
#include <platform/latency_trace.h>
#include <platform/machine.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "internal/machine.h"

namespace {

unsigned long number(const char* text) {
    return std::strtoul(text, nullptr, 0);
}

void say(const char* format, unsigned long a = 0, unsigned long b = 0, unsigned long c = 0,
         unsigned long d = 0) {
    std::printf(format, a, b, c, d);
    std::fflush(stdout);
}

// Posts the named event semaphore that the test waits on to know this process is ready.
APIRET ready(const char* name) {
    HEV sem = 0;
    APIRET rc = DosOpenEventSem(name, &sem);
    if (rc == NO_ERROR) rc = DosPostEventSem(sem);
    return rc;
}

[[noreturn]] void sleepForever() {
    for (;;) pause();
}

int usage() {
    std::fprintf(
        stderr,
        "platform_peer reader QUEUE COUNT READYSEM | writer QUEUE COUNT |\n"
        "  post SEM | own-queue QUEUE READYSEM | hold-mutex MUTEX READYSEM |\n"
        "  open-sem SEM READYSEM | read-memory ADDRESS LENGTH | open-queue QUEUE |\n"
        "  echo QUEUE SEM | pipe-echo | session SEM [QUEUE] | session-parent SEM |\n"
        "  session-stop-holding-lock SEM GOSEM QUEUE | hold-queue QUEUE | latency-marks COUNT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string job = argv[1];

    if (job == "reader" && argc == 5) {
        // Creates the queue, says it is ready, then prints each element it reads.
        HQUEUE queue = 0;
        APIRET rc = DosCreateQueue(&queue, QUE_FIFO, argv[2]);
        if (rc) return say("create %lu\n", rc), 1;
        if ((rc = ready(argv[4]))) return say("ready %lu\n", rc), 1;
        for (unsigned long i = 0; i < number(argv[3]); ++i) {
            REQUESTDATA request{};
            ULONG length = 0;
            PVOID data = nullptr;
            BYTE priority = 0;
            rc = DosReadQueue(queue, &request, &length, &data, 0, DCWW_WAIT, &priority, 0);
            if (rc) return say("read %lu\n", rc), 1;
            say("%lu %lu %lu %lu\n", request.ulData, length,
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(data)), request.pid);
        }
        return 0;
    }
    if (job == "writer" && argc == 4) {
        HQUEUE queue = 0;
        PID owner = 0;
        APIRET rc = DosOpenQueue(&owner, &queue, argv[2]);
        if (rc) return say("open %lu\n", rc), 1;
        for (ULONG i = 0; i < number(argv[3]); ++i) {
            rc = DosWriteQueue(queue, 100 + i, 10 * i,
                               reinterpret_cast<PVOID>(static_cast<uintptr_t>(0x1000 + i)), 0);
            if (rc) return say("write %lu\n", rc), 1;
        }
        say("wrote %lu owner %lu\n", number(argv[3]), owner);
        return 0;
    }
    if (job == "latency-marks" && argc == 3) {
        // Stamps COUNT "screen changed" marks into the machine's ring.
        for (unsigned long i = 0; i < number(argv[2]); ++i)
            platform::traceLatencyHop(platform::LatencyHop::ScreenChanged);
        say("marked %lu tracing %lu\n", number(argv[2]), platform::latencyTraceOn() ? 1 : 0);
        return 0;
    }
    if (job == "post" && argc == 3) {
        HEV sem = 0;
        APIRET rc = DosOpenEventSem(argv[2], &sem);
        if (rc == NO_ERROR) rc = DosPostEventSem(sem);
        say("post %lu\n", rc);
        return rc ? 1 : 0;
    }
    if (job == "own-queue" && argc == 4) {
        HQUEUE queue = 0;
        APIRET rc = DosCreateQueue(&queue, QUE_FIFO, argv[2]);
        if (rc == NO_ERROR) rc = ready(argv[3]);
        if (rc) return say("own-queue %lu\n", rc), 1;
        sleepForever();
    }
    if (job == "hold-mutex" && argc == 4) {
        HMTX mutex = 0;
        APIRET rc = DosOpenMutexSem(argv[2], &mutex);
        if (rc == NO_ERROR) rc = DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT);
        if (rc == NO_ERROR) rc = ready(argv[3]);
        if (rc) return say("hold-mutex %lu\n", rc), 1;
        sleepForever();
    }
    if (job == "open-sem" && argc == 4) {
        HEV sem = 0;
        APIRET rc = DosOpenEventSem(argv[2], &sem);
        if (rc == NO_ERROR) rc = ready(argv[3]);
        if (rc) return say("open-sem %lu\n", rc), 1;
        sleepForever();
    }
    if (job == "read-memory" && argc == 4) {
        // Maps a block by its address, prints its text, then writes a reply after it.
        auto* block = reinterpret_cast<char*>(static_cast<uintptr_t>(number(argv[2])));
        APIRET rc = DosGetSharedMem(block, PAG_READ | PAG_WRITE);
        if (rc) return say("get %lu\n", rc), 1;
        size_t length = number(argv[3]);
        std::printf("text %.*s\n", static_cast<int>(strnlen(block, length)), block);
        std::strcpy(block + length, "reply from the peer");
        rc = DosFreeMem(block);
        say("free %lu\n", rc);
        return 0;
    }
    if (job == "open-queue" && argc == 3) {
        HQUEUE queue = 0;
        PID owner = 0;
        say("open %lu\n", DosOpenQueue(&owner, &queue, argv[2]));
        return 0;
    }
    if (job == "echo" && argc == 4) {
        // The server side of a round trip: each element read posts the reply semaphore.
        HQUEUE queue = 0;
        HEV reply = 0;
        APIRET rc = DosCreateQueue(&queue, QUE_FIFO, argv[2]);
        if (rc == NO_ERROR) rc = DosOpenEventSem(argv[3], &reply);
        if (rc == NO_ERROR) rc = DosPostEventSem(reply);  // ready
        if (rc) return say("echo %lu\n", rc), 1;
        for (;;) {
            REQUESTDATA request{};
            ULONG length = 0;
            PVOID data = nullptr;
            BYTE priority = 0;
            if (DosReadQueue(queue, &request, &length, &data, 0, DCWW_WAIT, &priority, 0)) return 1;
            if (request.ulData == 0xFFFF) return 0;
            DosPostEventSem(reply);
        }
    }
    if (job == "pipe-echo" && argc == 2) {
        // The same round trip over stdin/stdout: one byte each way.
        char byte;
        while (read(0, &byte, 1) == 1)
            if (write(1, &byte, 1) != 1) return 1;
        return 0;
    }
    if (job == "session" && (argc == 3 || argc == 4)) {
        // A program started by DosStartSession: it creates the queue when one is named, posts
        // the semaphore once per unit of its session id, so the starter can tell which session
        // it believes it is, then sleeps until it is ended from outside.
        HEV sem = 0;
        if (DosOpenEventSem(argv[2], &sem)) return 1;
        HQUEUE queue = 0;
        if (argc == 4 && DosCreateQueue(&queue, QUE_FIFO, argv[3])) return 1;
        for (ULONG i = 0; i < platform::currentSession(); ++i) DosPostEventSem(sem);
        sleepForever();
    }
    if (job == "session-stop-holding-lock" && argc == 5) {
        // Like "session", then, once told to go on, stops itself in the middle of a machine
        // call: holding the machine lock, as a process stopped from outside at the wrong moment.
        HEV sem = 0, go = 0;
        if (DosOpenEventSem(argv[2], &sem) || DosOpenEventSem(argv[3], &go)) return 1;
        HQUEUE queue = 0;
        if (DosCreateQueue(&queue, QUE_FIFO, argv[4])) return 1;
        DosPostEventSem(sem);
        if (DosWaitEventSem(go, SEM_INDEFINITE_WAIT)) return 1;
        platform::MachineLock lock;
        raise(SIGSTOP);
        sleepForever();
    }
    if (job == "session-parent" && argc == 3) {
        // A session that starts a session of its own ("session SEM"), then sleeps.
        STARTDATA start{};
        start.Length = 32;
        start.Related = SSF_RELATED_CHILD;
        start.FgBg = SSF_FGBG_BACK;
        start.PgmName = "platform_peer.exe";
        const std::string inputs = std::string("session ") + argv[2];
        start.PgmInputs = inputs.c_str();
        start.InheritOpt = SSF_INHERTOPT_PARENT;
        start.SessionType = SSF_TYPE_FULLSCREEN;
        ULONG session = 0;
        PID pid = 0;
        if (DosStartSession(&start, &session, &pid)) return 1;
        sleepForever();
    }
    if (job == "hold-queue" && argc == 3) {
        // Creates the queue, says so, and keeps it until its stdin closes.
        HQUEUE queue = 0;
        APIRET rc = DosCreateQueue(&queue, QUE_FIFO, argv[2]);
        say("create %lu\n", rc);
        char byte;
        while (read(0, &byte, 1) == 1) {
        }
        return rc ? 1 : 0;
    }
    return usage();
}
