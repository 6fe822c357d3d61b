// The protocol client's channels and its counting of posts.
#include "protocol_client.h"

#include <platform/dos.h>

#include <cstring>
#include <thread>

namespace server_test {
namespace {

// The millisecond count left until the deadline, at least 0.
ULONG msLeft(std::chrono::steady_clock::time_point deadline) {
    // A passed deadline gives a negative count, which cast to the unsigned ULONG would turn into a
    // huge wait; it becomes 0 instead, so the wait only polls.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<ULONG>(left.count()) : 0;
}

}  // namespace

// Any failure returns early with commandQueue_ still 0, which is what ready() reports. The
// destructor then releases whatever had been made.
ProtocolClient::ProtocolClient(const std::string& className) {
    void* block = nullptr;
    if (DosAllocSharedMem(&block, nullptr, sizeof(Kavrith_packet),
                          PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GETTABLE))
        return;
    record_ = static_cast<Kavrith_packet*>(block);
    // The wake-up and listener queue names go straight into the record, where KAVRITH_INIT finds
    // them. The listener-ready name is needed only here.
    char name[80];
    Kavrith_clientObjectName(KAVRITH_WAKEUP_SEM_PREFIX, className.c_str(),
                             record_->init.wakeupSemName, kKavrithNameSize);
    Kavrith_clientObjectName(KAVRITH_LISTENER_QUEUE_PREFIX, className.c_str(),
                             record_->init.listenerQueueName, kKavrithNameSize);
    Kavrith_clientObjectName(KAVRITH_LISTENER_READY_SEM_PREFIX, className.c_str(), name,
                             sizeof name);
    if (DosCreateEventSem(record_->init.wakeupSemName, &wakeup_, DC_SEM_SHARED, FALSE) ||
        DosCreateEventSem(name, &listenerReady_, DC_SEM_SHARED, FALSE) ||
        DosCreateQueue(&listener_, QUE_FIFO, record_->init.listenerQueueName))
        return;
    // The server makes its queue once it runs; wait for it as the library does, but by asking
    // often rather than once a second.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    PID owner = 0;
    while (DosOpenQueue(&owner, &commandQueue_, KAVRITH_COMMAND_QUEUE) != NO_ERROR) {
        // Clears whatever a failed open left behind, since a nonzero handle would make ready()
        // true.
        commandQueue_ = 0;
        if (msLeft(deadline) == 0) return;
        std::this_thread::sleep_for(5ms);
    }
}

ProtocolClient::~ProtocolClient() {
    if (commandQueue_) DosCloseQueue(commandQueue_);
    if (listener_) DosCloseQueue(listener_);
    if (listenerReady_) DosCloseEventSem(listenerReady_);
    if (wakeup_) DosCloseEventSem(wakeup_);
    if (record_) DosFreeMem(record_);
}

uint32_t ProtocolClient::recordAddress() const {
    // Data words are 32 bits wide, so the record's address is narrowed to fit.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record_));
}

// Writes the element with the length the library writes for the code (0 for unknown codes).
void ProtocolClient::write(uint32_t code, uint32_t dataWord) {
    const uint32_t length =
        code < std::size(kKavrithRequestLength) ? kKavrithRequestLength[code] : 0;
    DosWriteQueue(commandQueue_, code, length,
                  reinterpret_cast<PVOID>(static_cast<uintptr_t>(dataWord)), 0);
}

void ProtocolClient::send(uint32_t code, uint32_t dataWord) {
    // Only these two codes add a debt. A post that answers any other code sent this way ends up
    // counted as surplus.
    if (code == KAVRITH_SET_PALETTE || code == KAVRITH_SET_MOUSE_POS) ++owed_;
    write(code, dataWord);
}

void ProtocolClient::start(uint32_t code) {
    ULONG posts = 0;
    // Posts that have already arrived are settled before the new request is written, so they can't
    // be taken for its answer.
    DosResetEventSem(wakeup_, &posts);
    owed_ -= static_cast<int>(posts);
    if (owed_ < 0) {
        // owed_ is negative here, so subtracting it adds. With 1 owed and 3 posts it is -2:
        // surplus grows by 2 and the debt returns to 0.
        surplus_ -= owed_;
        owed_ = 0;
    }
    ++owed_;
    write(code, recordAddress());
}

bool ProtocolClient::awaitAnswer(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // One wake-up may carry several posts or too few. With a palette load and a blit outstanding,
    // 2 are owed; a single post leaves 1 and the loop waits again, against the same deadline.
    while (owed_ > 0) {
        // On a timeout owed_ keeps what is still missing, so a later awaitAnswer() can go on
        // waiting for it.
        if (DosWaitEventSem(wakeup_, msLeft(deadline)) != NO_ERROR) return false;
        ULONG posts = 0;
        DosResetEventSem(wakeup_, &posts);
        owed_ -= static_cast<int>(posts);
    }
    if (owed_ < 0) surplus_ -= owed_;
    owed_ = 0;
    return true;
}

bool ProtocolClient::request(uint32_t code, std::chrono::milliseconds limit) {
    start(code);
    return awaitAnswer(limit);
}

int ProtocolClient::surplusPosts() {
    ULONG posts = 0;
    // Querying leaves the count in place, so this can be called repeatedly. Pending posts up to
    // owed_ are expected answers; only those beyond it are added.
    DosQueryEventSem(wakeup_, &posts);
    return surplus_ + (static_cast<int>(posts) > owed_ ? static_cast<int>(posts) - owed_ : 0);
}

std::optional<Notification> ProtocolClient::nextNotification(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Reads before it waits, so an element already queued is returned even with a limit of 0.
    for (;;) {
        REQUESTDATA element{};
        ULONG length = 0;
        PVOID data = nullptr;
        BYTE priority = 0;
        APIRET rc = DosReadQueue(listener_, &element, &length, &data, 0, DCWW_NOWAIT, &priority,
                                 listenerReady_);
        if (rc == NO_ERROR)
            return Notification{element.ulData,
                                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data))};
        if (rc != ERROR_QUE_EMPTY) return std::nullopt;
        if (DosWaitEventSem(listenerReady_, msLeft(deadline)) != NO_ERROR) return std::nullopt;
        ULONG posts = 0;
        // The reset comes before the next read: an element that arrives in between is picked up by
        // that read. A leftover post costs only one extra turn.
        DosResetEventSem(listenerReady_, &posts);
    }
}

ULONG ProtocolClient::notificationsWaiting() const {
    ULONG count = 0;
    DosQueryQueue(listener_, &count);
    return count;
}

void ProtocolClient::closeListener() {
    DosCloseQueue(listener_);
    // Keeps the destructor from closing the queue a second time.
    listener_ = 0;
}

bool ProtocolClient::init() {
    if (!ready() || !request(KAVRITH_INIT)) return false;
    // The first notification must be the switch with value 1; anything else fails the init.
    return nextNotification() == Notification{KAVRITH_NOTIFY_SWITCH, 1};
}

bool ProtocolClient::setMode(int32_t width, int32_t height, int32_t depth, uint32_t flags) {
    record_->mode = {width, height, depth, flags};
    // modeFlags serves both ways: it carries the caller's flags out and KAVRITH_MODE_SET back. An
    // answer without that bit counts as failure.
    return request(KAVRITH_SET_MODE) && (record_->mode.modeFlags & KAVRITH_MODE_SET);
}

uint32_t ProtocolClient::attach(uint32_t address, int32_t width, int32_t height, int32_t depth,
                                uint32_t flags) {
    // bufferDC starts as all ones, so a result of 0xFFFFFFFF means no answer came in time or the
    // field was left as sent, and 0 can only come from the server.
    record_->attach = {0xFFFFFFFF, address, width, height,
                       static_cast<int32_t>(static_cast<uint32_t>(depth) | flags)};
    if (!request(KAVRITH_ATTACH_BUFFER)) return 0xFFFFFFFF;
    return record_->attach.bufferDC;
}

bool ProtocolClient::blit(uint32_t dc, int32_t l, int32_t t, int32_t r, int32_t b, int32_t x,
                          int32_t y) {
    // A plain blit has just a destination corner; the last two fields are zeroed so that nothing
    // remains from an earlier stretch.
    record_->blit = {dc, l, t, r, b, x, y, 0, 0};
    return request(KAVRITH_BLIT);
}

bool ProtocolClient::stretch(uint32_t dc, int32_t l, int32_t t, int32_t r, int32_t b, int32_t dl,
                             int32_t dt, int32_t dr, int32_t db) {
    record_->blit = {dc, l, t, r, b, dl, dt, dr, db};
    return request(KAVRITH_STRETCH_BLIT);
}

}  // namespace server_test
