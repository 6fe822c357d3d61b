// A client of kavrith that speaks the protocol directly, without the library: its record in
// shared memory, its wake-up semaphore and listener queue, requests on the command queue. It
// tells the answer to a synchronous request apart from the posts of its asynchronous ones by
// counting, as the library does.
#pragma once

#include <kavrith/protocol.h>
#include <platform/os2def.h>

#include <chrono>
#include <optional>
#include <string>

namespace server_test {

using namespace std::chrono_literals;

struct Notification {
    uint32_t code;
    uint32_t value;
    bool operator==(const Notification&) const = default;
};

class ProtocolClient {
  public:
    // Creates the record, the semaphores and the listener queue under names built from
    // className, and opens the command queue (waiting up to the limit for the server to make it).
    explicit ProtocolClient(const std::string& className);
    ~ProtocolClient();
    ProtocolClient(const ProtocolClient&) = delete;
    ProtocolClient& operator=(const ProtocolClient&) = delete;

    bool ready() const { return commandQueue_ != 0; }
    Kavrith_packet& record() { return *record_; }
    uint32_t recordAddress() const;

    // Writes a request and waits for its own answer: owed + 1 posts. False when the answer did
    // not come within the limit (the request then stays owed).
    bool request(uint32_t code, std::chrono::milliseconds limit = 20s);
    // Writes a request without waiting (codes 9 and 10 are counted as owed a post); any data word.
    void send(uint32_t code, uint32_t dataWord);
    void send(uint32_t code) { send(code, recordAddress()); }
    // Writes the request and returns at once, leaving its answer owed (for requests that the
    // server holds back); awaitAnswer() then waits for it.
    void start(uint32_t code);
    bool awaitAnswer(std::chrono::milliseconds limit = 20s);
    // Posts that came beyond those owed: the server answered something it should not have.
    int surplusPosts();

    // The next notification, or nothing within the limit.
    std::optional<Notification> nextNotification(std::chrono::milliseconds limit = 20s);
    // Notifications waiting in the listener queue now.
    ULONG notificationsWaiting() const;
    // Closes the listener queue, as a client that went away would.
    void closeListener();

    // A KAVRITH_INIT that is answered, and the switch notification that comes with it.
    bool init();
    // KAVRITH_SET_MODE; true when the mode is set.
    bool setMode(int32_t width, int32_t height, int32_t depth, uint32_t flags = 0);
    // KAVRITH_ATTACH_BUFFER; the answer's bufferDC. flags go into the depth word, above the
    // depth (KAVRITH_BUFFER_BGR).
    uint32_t attach(uint32_t address, int32_t width, int32_t height, int32_t depth,
                    uint32_t flags = 0);
    // KAVRITH_BLIT or KAVRITH_STRETCH_BLIT of a source rectangle (right/bottom exclusive).
    bool blit(uint32_t dc, int32_t l, int32_t t, int32_t r, int32_t b, int32_t x, int32_t y);
    bool stretch(uint32_t dc, int32_t l, int32_t t, int32_t r, int32_t b, int32_t dl, int32_t dt,
                 int32_t dr, int32_t db);

  private:
    void write(uint32_t code, uint32_t dataWord);

    Kavrith_packet* record_ = nullptr;
    HEV wakeup_ = 0;
    HEV listenerReady_ = 0;
    HQUEUE listener_ = 0;
    HQUEUE commandQueue_ = 0;
    int owed_ = 0;
    int surplus_ = 0;
};

}  // namespace server_test
