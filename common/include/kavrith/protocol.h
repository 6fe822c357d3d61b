// The link between the library and the full-screen server: the request record that both map,
// the request and notification codes, and the names of the queues and semaphores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Request codes (library -> server, on the command queue).
enum KavrithRequest : uint32_t {
    KAVRITH_INIT = 0,
    KAVRITH_CLOSE = 1,
    KAVRITH_SET_MODE = 2,
    KAVRITH_DESTROY_DISPLAY = 3,
    KAVRITH_ATTACH_BUFFER = 4,
    KAVRITH_DETACH_BUFFER = 5,
    KAVRITH_BLIT = 6,
    KAVRITH_STRETCH_BLIT = 7,
    KAVRITH_POLL_INPUT = 8,
    KAVRITH_SET_PALETTE = 9,
    KAVRITH_SET_MOUSE_POS = 10,
};

// Notification codes (server -> library, on the listener queue; the value rides in the data word).
enum KavrithNotification : uint32_t {
    KAVRITH_NOTIFY_SWITCH = 1,
    KAVRITH_NOTIFY_KEY_DOWN = 2,
    KAVRITH_NOTIFY_KEY_UP = 3,
    KAVRITH_NOTIFY_MOUSE_MOVE = 4,
    KAVRITH_NOTIFY_BUTTONS = 5,
};

// Answers. The server posts the client's wake-up semaphore exactly once for every request with a
// code from 0 to 7, 9 and 10, after its work for that request is done and in the order the
// requests were written (one queue, read in order by one thread), and never for
// KAVRITH_POLL_INPUT. The only requests left without a post are a KAVRITH_INIT whose record
// cannot be mapped or whose semaphore cannot be opened, and a request whose data word is not
// the record of a connected client. A client therefore tells the answer to its synchronous
// request apart from the posts of its asynchronous KAVRITH_SET_PALETTE and
// KAVRITH_SET_MOUSE_POS by counting: it counts each of those (before writing it) as a post owed
// to it, and after writing a synchronous request it waits until owed + 1 posts have come (the
// post counts that DosResetEventSem returns), since every asynchronous request written before
// the synchronous one is answered before it. Posts a client makes itself (its listener's at a
// switch away) are no answers: it counts them apart, and an answer it stopped waiting for stays
// owed.

// The lengths the library writes with each request.
inline constexpr uint32_t kKavrithRequestLength[] = {108, 8, 24, 8, 28, 12, 36, 36, 0, 1068, 4148};
inline constexpr uint32_t kKavrithNotificationLength = 4;

// modeFlags: in, create a custom mode first; out, the mode is set.
inline constexpr uint32_t KAVRITH_MODE_CUSTOM = 1;
inline constexpr uint32_t KAVRITH_MODE_SET = 1;

inline constexpr size_t kKavrithNameSize = 50;
inline constexpr size_t kKavrithPaletteEntries = 256;

// Fields of KAVRITH_INIT.
struct Kavrith_initView {
    char wakeupSemName[kKavrithNameSize];
    char listenerQueueName[kKavrithNameSize];
};

// Fields of KAVRITH_SET_MODE.
struct Kavrith_modeView {
    int32_t modeWidth;
    int32_t modeHeight;
    int32_t modeDepth;
    uint32_t modeFlags;
};

// Fields of KAVRITH_ATTACH_BUFFER (bufferDC is its answer). The low byte of bufferDepth is the
// frame's depth, which alone names the layouts of a client that knows nothing else: 24 and 32
// bits with red in the lowest byte, 16 bits 5-6-5 and 15 bits 5-5-5 with red at the top. A flag
// above it, KAVRITH_BUFFER_BGR, says that red and blue exchange places ("BGR3", "BGR4": blue in
// the lowest byte). The flag lives in the depth word because that is a word every attach
// writes: a client that writes exactly the attach fields and nothing else (whatever the other
// bytes of the record hold) never sets it by accident. The other bits above the depth are
// reserved; a depth word with any of them set is not a frame the server can show.
struct Kavrith_attachView {
    uint32_t bufferDC;
    uint32_t bufferAddress;
    int32_t bufferWidth;
    int32_t bufferHeight;
    int32_t bufferDepth;
};
inline constexpr uint32_t KAVRITH_BUFFER_DEPTH = 0xFF;
inline constexpr uint32_t KAVRITH_BUFFER_BGR = 0x100;

// Fields of KAVRITH_DETACH_BUFFER, KAVRITH_BLIT and KAVRITH_STRETCH_BLIT. Right and bottom are
// one past the last column and row.
struct Kavrith_blitView {
    uint32_t bufferDC;
    int32_t srcLeft;
    int32_t srcTop;
    int32_t srcRight;
    int32_t srcBottom;
    int32_t dstLeft;
    int32_t dstTop;
    int32_t dstRight;
    int32_t dstBottom;
};

// The palette (KAVRITH_SET_PALETTE) and pointer position (KAVRITH_SET_MOUSE_POS), which lie
// after the request fields. Palette entries are blue, green, red, spare.
struct Kavrith_stateView {
    uint8_t requestFields[36];
    uint8_t palette[kKavrithPaletteEntries * 4];
    uint8_t reserved[3072];
    int32_t mouseX;
    int32_t mouseY;
};

// The request record, 4148 bytes in shared memory. Every request reads its own view of the
// bytes after the two handles; the names of KAVRITH_INIT overlap the first palette entries.
struct Kavrith_packet {
    uint32_t notifyQueue;  // the server's handle of this client's listener queue
    uint32_t replySem;     // the server's handle of this client's wake-up semaphore
    union {
        Kavrith_initView init;
        Kavrith_modeView mode;
        Kavrith_attachView attach;
        Kavrith_blitView blit;
        Kavrith_stateView state;
    };
};

static_assert(sizeof(Kavrith_packet) == 4148);
static_assert(offsetof(Kavrith_packet, notifyQueue) == 0x000);
static_assert(offsetof(Kavrith_packet, replySem) == 0x004);
static_assert(offsetof(Kavrith_packet, init.wakeupSemName) == 0x008);
static_assert(offsetof(Kavrith_packet, init.listenerQueueName) == 0x03A);
static_assert(offsetof(Kavrith_packet, mode.modeWidth) == 0x008);
static_assert(offsetof(Kavrith_packet, mode.modeHeight) == 0x00C);
static_assert(offsetof(Kavrith_packet, mode.modeDepth) == 0x010);
static_assert(offsetof(Kavrith_packet, mode.modeFlags) == 0x014);
static_assert(offsetof(Kavrith_packet, attach.bufferDC) == 0x008);
static_assert(offsetof(Kavrith_packet, attach.bufferAddress) == 0x00C);
static_assert(offsetof(Kavrith_packet, attach.bufferWidth) == 0x010);
static_assert(offsetof(Kavrith_packet, attach.bufferHeight) == 0x014);
static_assert(offsetof(Kavrith_packet, attach.bufferDepth) == 0x018);
static_assert(offsetof(Kavrith_packet, blit.bufferDC) == 0x008);
static_assert(offsetof(Kavrith_packet, blit.srcLeft) == 0x00C);
static_assert(offsetof(Kavrith_packet, blit.srcTop) == 0x010);
static_assert(offsetof(Kavrith_packet, blit.srcRight) == 0x014);
static_assert(offsetof(Kavrith_packet, blit.srcBottom) == 0x018);
static_assert(offsetof(Kavrith_packet, blit.dstLeft) == 0x01C);
static_assert(offsetof(Kavrith_packet, blit.dstTop) == 0x020);
static_assert(offsetof(Kavrith_packet, blit.dstRight) == 0x024);
static_assert(offsetof(Kavrith_packet, blit.dstBottom) == 0x028);
static_assert(offsetof(Kavrith_packet, state.palette) == 0x02C);
static_assert(offsetof(Kavrith_packet, state.reserved) == 0x42C);
static_assert(offsetof(Kavrith_packet, state.mouseX) == 0x102C);
static_assert(offsetof(Kavrith_packet, state.mouseY) == 0x1030);

// Names of the link's objects. The per-client ones end with the first ten characters of the
// client's window class name.
inline constexpr const char* KAVRITH_COMMAND_QUEUE = "\\QUEUES\\Kavrith Command Queue";
inline constexpr const char* KAVRITH_LISTENER_QUEUE_PREFIX = "\\QUEUES\\KAVRITH_CLIENT_LISTENER_";
inline constexpr const char* KAVRITH_WAKEUP_SEM_PREFIX = "\\SEM32\\KAVRITH_PM_WAKEUP_";
inline constexpr const char* KAVRITH_LISTENER_READY_SEM_PREFIX =
    "\\SEM32\\KAVRITH_CLIENT_LISTENER_READY_";
inline constexpr const char* KAVRITH_PROGRAM = "kavrith.exe";
inline constexpr size_t kKavrithSuffixLength = 10;

// Writes prefix + the first ten characters of className into out (size bytes, always
// terminated). Returns false when the name did not fit and was cut short.
inline bool Kavrith_clientObjectName(const char* prefix, const char* className, char* out,
                                     size_t size) {
    if (size == 0) return false;
    const size_t prefixLength = std::strlen(prefix);
    const size_t suffixLength = className ? strnlen(className, kKavrithSuffixLength) : 0;
    const size_t whole = prefixLength + suffixLength;
    const size_t kept = whole < size ? whole : size - 1;
    const size_t keptPrefix = prefixLength < kept ? prefixLength : kept;
    std::memcpy(out, prefix, keptPrefix);
    if (kept > keptPrefix) std::memcpy(out + keptPrefix, className, kept - keptPrefix);
    out[kept] = '\0';
    return kept == whole;
}
