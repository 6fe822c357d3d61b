// Fuzz target for the listener thread: arbitrary notifications (known and unknown codes, any
// value) on the client's listener queue. The listener reads every one of them, ends when the
// queue closes, and what reaches the input callback is sound: button masks name buttons 1 to 3
// only, a button goes up only after it went down, and no key code is made up.
#include <kavrith/protocol.h>
#include <platform/dos.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "input/key_definition_table.h"
#include "input/mouse_state.h"
#include "input/server_listener.h"
#include "link/server_link.h"
#include "state/client.h"

using namespace zentravo;

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

constexpr char kClassName[] = "ListenFuzz";

// What the callback saw, checked as it comes (on the listener thread).
struct Seen {
    uint32_t held = 0;           // buttons down
    std::set<int32_t> keysSent;  // values sent as key notifications
} seen;

void inputEvent(int32_t kind, int32_t a, int32_t) {
    switch (kind) {
        case INPUT_KEY_DOWN:
        case INPUT_KEY_UP:
            check(seen.keysSent.count(a) == 1);
            break;
        case INPUT_BUTTON_DOWN:
            check(a > 0 && (a & ~7) == 0 && (seen.held & static_cast<uint32_t>(a)) == 0);
            seen.held |= static_cast<uint32_t>(a);
            break;
        case INPUT_BUTTON_UP:
            check(a > 0 && (a & ~7) == 0 &&
                  (seen.held & static_cast<uint32_t>(a)) == static_cast<uint32_t>(a));
            seen.held &= ~static_cast<uint32_t>(a);
            break;
        case INPUT_MOUSE:
            break;
        default:
            check(false);
    }
}

// Key 30 carries a definition, so the keys that start and stop playback are met too.
KeyDefStep definition[] = {{KEYDEF_PRESS, 31}, {KEYDEF_WAIT, 1}, {KEYDEF_REPEAT, 0}};

char* arenaText(const char* text) {
    void* block = nullptr;
    if (DosAllocSharedMem(&block, nullptr, 64, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR)
        std::abort();
    std::strcpy(static_cast<char*>(block), text);
    return static_cast<char*>(block);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    testing_support::useOwnMachine("listener-fuzz");
    mglclient.className = arenaText(kClassName);
    mglevents.inputEvent = inputEvent;
    std::lock_guard guard(keyDefinitions.lock);
    keyDefinitions.keys[30] = KeyDef{3, definition};
    return 0;
}

// The first byte chooses relative or absolute pointer mode and the mode's size; then each
// notification is a code byte and a 32-bit value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    mouseState.relative.store(data[0] & 1);
    mglclient.fsWidth = (data[0] >> 1) * 37;
    mglclient.fsHeight = (data[0] >> 4) * 53;
    seen = Seen{};

    char name[80];
    Kavrith_clientObjectName(KAVRITH_LISTENER_QUEUE_PREFIX, kClassName, name, sizeof name);
    HQUEUE queue = 0;
    if (DosCreateQueue(&queue, QUE_FIFO, name) != NO_ERROR) std::abort();
    mglclient.listenerQueue = queue;
    for (size_t at = 1; at + 5 <= size; at += 5) {
        uint32_t value = 0;
        std::memcpy(&value, data + at + 1, 4);
        if (data[at] == KAVRITH_NOTIFY_KEY_DOWN || data[at] == KAVRITH_NOTIFY_KEY_UP)
            seen.keysSent.insert(static_cast<int32_t>(value));
        if (DosWriteQueue(queue, data[at], kKavrithNotificationLength,
                          reinterpret_cast<PVOID>(static_cast<uintptr_t>(value)), 0) != NO_ERROR)
            break;
    }

    std::thread listener(listenerThread, 0);
    // Every notification is read before the queue closes (a listener that stopped early hangs
    // here, and the fuzzer reports the hang).
    for (ULONG waiting = 1; waiting != 0;) {
        if (DosQueryQueue(queue, &waiting) != NO_ERROR) std::abort();
        if (waiting) std::this_thread::yield();
    }
    DosCloseQueue(queue);
    // The listener may be asleep on its ready semaphore, waiting for the next notification.
    char readyName[80];
    Kavrith_clientObjectName(KAVRITH_LISTENER_READY_SEM_PREFIX, kClassName, readyName,
                             sizeof readyName);
    HEV ready = 0;
    if (DosOpenEventSem(readyName, &ready) == NO_ERROR) {
        DosPostEventSem(ready);
        DosCloseEventSem(ready);
    }
    listener.join();
    mglclient.listenerQueue = 0;
    mglclient.fullScreenActive = 0;
    return 0;
}
