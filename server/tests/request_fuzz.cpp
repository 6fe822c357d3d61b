// Fuzz target for the server's request handling: arbitrary queue elements (any code, data words
// that are the client's record, a frame block, a private block, or any number) and arbitrary
// record contents (absurd modes, rectangles, sizes and palettes) go through the command loop's
// handling of one element at a time. Besides the sanitizers' checks, every request for the
// connected client's record is answered exactly once, and nothing else is ever answered.
//
// The server's display needs a full-screen session, so the program started by the test joins a
// machine of its own and starts itself again in such a session, passing on its arguments; it
// ends with 0 only when the fuzzing run in the session ended normally.
#include <kavrith/protocol.h>
#include <platform/dos.h>
#include <poll.h>
#include <sys/syscall.h>
#include <testing/own_machine.h>
#include <testing/program_directory.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_loop.h"
#include "requests.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

constexpr char kClassName[] = "ReqFuzz";
constexpr const char* kStatusVariable = "REQUEST_FUZZ_STATUS";

// Reads the input front to back; past its end every read gives 0.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return used_ >= size_; }
    uint8_t byte() { return used_ < size_ ? data_[used_++] : 0; }
    uint32_t word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(byte()) << (8 * i);
        return value;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t used_ = 0;
};

uint32_t addressOf(const void* block) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
}

void* arenaBlock(ULONG bytes, ULONG flags) {
    void* block = nullptr;
    if (DosAllocSharedMem(&block, nullptr, bytes, PAG_COMMIT | PAG_READ | PAG_WRITE | flags))
        std::abort();
    return block;
}

// The session run: writes the status file when the fuzzing ends normally.
void markFinished() {
    if (const char* path = std::getenv(kStatusVariable))
        if (FILE* file = std::fopen(path, "w")) std::fclose(file);
}

// The first run: starts this program again in a full-screen session and waits for it.
int runInSession(int argc, char** argv) {
    const std::string machine =
        testing_support::useOwnMachine(
            "request-fuzz", testing_support::MachineOptions().set(
                                "PLATFORM_FS_MODES", "64x48x8,64x48x32,96x72x16,80x60x32"))
            .machine;
    const std::string status = "/tmp/" + machine + ".finished";
    std::remove(status.c_str());
    setenv(kStatusVariable, status.c_str(), 1);
    const std::string self = testing_support::programPath();
    if (self.empty()) return 1;
    std::string inputs;
    for (int i = 1; i < argc; ++i) inputs += std::string(argv[i]) + " ";
    STARTDATA start{};
    start.Length = 32;
    start.Related = SSF_RELATED_CHILD;
    start.FgBg = SSF_FGBG_FORE;
    start.PgmName = self.c_str();
    start.PgmInputs = inputs.data();
    start.InheritOpt = SSF_INHERTOPT_PARENT;
    start.SessionType = SSF_TYPE_FULLSCREEN;
    ULONG session = 0;
    PID pid = 0;
    if (DosStartSession(&start, &session, &pid) != NO_ERROR) return 1;
    // The machine reaps its sessions' processes, so the end is watched through a pidfd.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, -1);
        close(fd);
    }
    const bool finished = std::remove(status.c_str()) == 0;
    return finished ? 0 : 1;
}

// The client's side: its record, wake-up semaphore and listener queue, and two more blocks.
struct Client {
    Kavrith_packet* record;
    HEV wakeup = 0;
    HQUEUE listener = 0;
    void* frame;
    void* privateBlock;

    explicit Client(ULONG frameBytes) {
        record = static_cast<Kavrith_packet*>(arenaBlock(sizeof(Kavrith_packet), OBJ_GETTABLE));
        Kavrith_clientObjectName(KAVRITH_WAKEUP_SEM_PREFIX, kClassName, record->init.wakeupSemName,
                                 kKavrithNameSize);
        Kavrith_clientObjectName(KAVRITH_LISTENER_QUEUE_PREFIX, kClassName,
                                 record->init.listenerQueueName, kKavrithNameSize);
        if (DosCreateEventSem(record->init.wakeupSemName, &wakeup, DC_SEM_SHARED, FALSE) ||
            DosCreateQueue(&listener, QUE_FIFO, record->init.listenerQueueName))
            std::abort();
        frame = arenaBlock(frameBytes, OBJ_GETTABLE);
        privateBlock = arenaBlock(4096, 0);
    }
    // The server's own unmapping may already have freed a block (one process plays both sides
    // here), so the results are not looked at.
    ~Client() {
        DosCloseQueue(listener);
        DosCloseEventSem(wakeup);
        DosFreeMem(record);
        DosFreeMem(frame);
        DosFreeMem(privateBlock);
    }
    bool recordMapped() const {
        ULONG size = 0, flags = 0;
        return DosQueryMem(record, &size, &flags) == NO_ERROR;
    }
    // The server's answers since the last call.
    ULONG posts() {
        ULONG count = 0;
        DosResetEventSem(wakeup, &count);
        return count;
    }
    // Reads whatever notifications came, so that the queue never fills.
    void drain() {
        for (;;) {
            REQUESTDATA element{};
            ULONG length = 0;
            PVOID data = nullptr;
            BYTE priority = 0;
            if (DosReadQueue(listener, &element, &length, &data, 0, DCWW_NOWAIT, &priority, 0))
                return;
        }
    }
    // A data word by its kind: the record, the frame, the private block, 0, an address inside
    // the record, or any number.
    uint32_t dataWord(Input& in) {
        switch (in.byte() % 6) {
            case 0:
                return addressOf(record);
            case 1:
                return addressOf(frame);
            case 2:
                return addressOf(privateBlock);
            case 3:
                return 0;
            case 4:
                return addressOf(record) + 4 * (in.byte() + 1);
            default:
                return in.word();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (!std::getenv("PLATFORM_SESSION")) std::exit(runInSession(*argc, *argv));
    std::atexit(markFinished);
    return 0;
}

// The input: the frame block's size in 256-byte units, then requests: a code byte, the data
// word's kind, a 16-bit count of record bytes and the bytes (written after the record's two
// handles), and for KAVRITH_ATTACH_BUFFER the kind of the frame address written into the record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    Client client(static_cast<ULONG>(in.byte() + 1) * 256);
    kavrith::CommandLoop loop;
    const uint32_t record = addressOf(client.record);
    while (loop.running && !in.done()) {
        const uint8_t code = in.byte();
        const uint32_t word = client.dataWord(in);
        const size_t count = (in.byte() | in.byte() << 8) % (sizeof(Kavrith_packet) - 8 + 1);
        if (client.recordMapped()) {
            auto* fields = reinterpret_cast<uint8_t*>(client.record) + 8;
            for (size_t i = 0; i < count; ++i) fields[i] = in.byte();
            if (code == KAVRITH_ATTACH_BUFFER)
                client.record->attach.bufferAddress = client.dataWord(in);
        }
        const bool connected = loop.clients.find(record) != nullptr;
        kavrith::carryOut(loop, code, word);
        const ULONG posts = client.posts();
        if (code == KAVRITH_POLL_INPUT || code > KAVRITH_SET_MOUSE_POS || word != record)
            check(posts == 0);
        else if (connected && code != KAVRITH_INIT)
            check(posts == 1);
        else
            check(posts <= 1);  // KAVRITH_INIT is not answered when its names do not open
        client.drain();
    }
    // The client goes away as a library does, with KAVRITH_CLOSE; after an unknown code the
    // server would have ended, which is what the same request does to what it held.
    while (loop.clients.find(record)) {
        kavrith::carryOut(loop, KAVRITH_CLOSE, record);
        client.drain();
    }
    return 0;
}
