// Requests to the server: the synchronous sequence, the asynchronous sends, and the counting
// that keeps the server's posts for asynchronous requests apart from the answer a synchronous
// request waits for.
//
// The server posts the wake-up semaphore once for every request except KAVRITH_POLL_INPUT, in
// the order the requests were written. Every counted write (synchronous or not) happens under
// requestCounts.sendLock, which numbers it: the answer to a synchronous request is the post
// numbered like its write. The waiter adds up the post counts that DosResetEventSem hands back; the
// posts the library makes itself are counted apart (before they are made) and taken off.
#include <platform/dos.h>
#include <platform/machine.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "link/server_link.h"
#include "state/client.h"
#include "state/mutex_hold.h"
#include "state/palette.h"

namespace zentravo {

namespace {

// How answers are told apart: writes numbered as they are sent, posts counted as they come.
struct RequestCounts {
    std::mutex sendLock;
    uint64_t answersOwed = 0;  // under sendLock: numbered writes so far
    uint64_t postsSeen = 0;    // under sessionLocks.serverRequest: posts collected by waits
    std::atomic<uint64_t> ownPosts{0};     // posts the library made itself
    std::atomic<bool> stopWaiting{false};  // the listener has ended: no answer can be told apart
};
RequestCounts requestCounts;

// How often a wait looks at the session and the server between posts.
constexpr ULONG kWaitSliceMs = 250;
// The longest a request waits for its answer. A server that cannot map the record or open the
// semaphore never answers KAVRITH_INIT, and one that is stopped (not dead: its queue and session
// stay) answers nothing; without a bound the waiting thread, often the display thread, would hang
// for ever. Ten seconds is far beyond any request's work, a mode set included.
std::atomic<ULONG> answerLimitMs{10000};

ULONG msCount() {
    ULONG ms = 0;
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ms, sizeof ms);
    return ms;
}

bool serverInFront() {
    return platform::foregroundSession() == sharedLoad(mglclient.serverSession);
}

// Requests may go out: the server's session is in front and the link has not failed.
bool maySend() {
    return sharedLoad(mglclient.fullScreenActive) && serverInFront();
}

// The server's session has ended (its process died or left): the desktop took the front back
// without a switch notification, so nothing else will ever tell the link that it is down.
bool serverSessionEnded() {
    const ULONG session = sharedLoad(mglclient.serverSession);
    for (const auto& s : platform::listSessions())
        if (s.id == session) return !s.running;
    return true;
}

// Why a request cannot go out or wait any longer: the session left the front (the request
// stays owed), or the server is gone, in which case the link is marked down here.
CommandOutcome notInFront(CommandOutcome otherwise) {
    if (!sharedLoad(mglclient.fullScreenActive) || !serverSessionEnded()) return otherwise;
    kvcLog("Kavrith's session has ended.\n");
    markLinkFailed();
    return CommandOutcome::failed;
}

int64_t answersSeen(HEV sem) {
    ULONG count = 0;
    if (DosResetEventSem(sem, &count) == NO_ERROR) requestCounts.postsSeen += count;
    return static_cast<int64_t>(requestCounts.postsSeen) -
           static_cast<int64_t>(requestCounts.ownPosts.load());
}

// Waits until the answer numbered `answer` has come.
CommandOutcome awaitAnswer(HEV sem, uint64_t answer, ULONG request) {
    const ULONG start = msCount();
    for (;;) {
        if (answersSeen(sem) >= static_cast<int64_t>(answer)) return CommandOutcome::answered;
        if (requestCounts.stopWaiting.load()) {  // the listener found the server gone
            markLinkFailed();
            return CommandOutcome::failed;
        }
        if (!maySend()) return notInFront(CommandOutcome::abandoned);
        if (msCount() - start >= answerLimitMs.load()) {
            if (request == KAVRITH_INIT)
                kvcLog("Kavrith did not answer the init request.\n");
            else
                kvcLog("Kavrith did not answer request %lu.\n",
                       static_cast<unsigned long>(request));
            markLinkFailed();
            return CommandOutcome::failed;
        }
        const APIRET rc = DosWaitEventSem(sem, kWaitSliceMs);
        if (rc == ERROR_SEM_OWNER_DIED) {
            kvcLog("Kavrith ended while a request waited (%ld).\n", static_cast<long>(rc));
            markLinkFailed();
            return CommandOutcome::failed;
        }
        if (rc == ERROR_INTERRUPT) return CommandOutcome::abandoned;
    }
}

// Writes an asynchronous request that the server answers with a post (counted as owed), after
// fill has put its fields into the record; both under requestCounts.sendLock, so that the fields
// are those of this request when it is numbered and written.
template <typename Fill>
void post(ULONG request, Fill fill) {
    auto* packet = serverRecord();
    if (!packet) return;
    const std::lock_guard lock(requestCounts.sendLock);
    fill(*packet);
    if (DosWriteQueue(sharedLoad(mglclient.commandQueue), request, kKavrithRequestLength[request],
                      packet, 0) == NO_ERROR)
        ++requestCounts.answersOwed;
}

}  // namespace

void setServerAnswerLimit(ULONG ms) {
    answerLimitMs.store(ms);
}

void resetServerAnswers() {
    const std::lock_guard lock(requestCounts.sendLock);
    requestCounts.answersOwed = 0;
    requestCounts.postsSeen = 0;
    requestCounts.ownPosts.store(0);
    requestCounts.stopWaiting.store(false);
}

CommandOutcome serverCommand(ULONG request, ULONG length, void* data) {
    const MutexHold hold(sharedLoad(sessionLocks.serverRequest));
    if (!hold.held()) return CommandOutcome::notSent;
    if (!maySend()) return notInFront(CommandOutcome::notSent);
    const HEV sem = sharedLoad(mglclient.wakeupSem);
    uint64_t answer = 0;
    {
        const std::lock_guard lock(requestCounts.sendLock);
        const APIRET rc =
            DosWriteQueue(sharedLoad(mglclient.commandQueue), request, length, data, 0);
        if (rc != NO_ERROR) {
            DosSelectSession(0);
            DosSleep(1000);
            sharedStore(mglclient.fullScreenActive, 0);
            sharedStore(sessionFlags.serverUp, 0);
            kvcLog("Error (%ld) writing to Kavrith command queue.\n", static_cast<long>(rc));
            endServer();
            return CommandOutcome::failed;
        }
        answer = ++requestCounts.answersOwed;
    }
    return awaitAnswer(sem, answer, request);
}

void postPaletteToServer() {
    const MutexHold fields(sharedLoad(sessionLocks.serverRequest));
    if (!fields.held()) return;  // no link
    uint8_t palette[kPaletteBytes];
    copyPalette(palette);
    post(KAVRITH_SET_PALETTE, [&](Kavrith_packet& packet) {
        std::memcpy(packet.state.palette, palette, sizeof palette);
    });
}

void postPointerToServer(int32_t x, int32_t y) {
    post(KAVRITH_SET_MOUSE_POS, [x, y](Kavrith_packet& packet) {
        packet.state.mouseX = x;
        packet.state.mouseY = y;
    });
}

APIRET pollServerInput() {
    return DosWriteQueue(sharedLoad(mglclient.commandQueue), KAVRITH_POLL_INPUT, 0, nullptr, 0);
}

void listenerEnded(HQUEUE queue) {
    // A listener of an earlier link (one that was left to end by itself) has nothing to say
    // about this one.
    if (!queue || sharedLoad(mglclient.listenerQueue) != queue) return;
    requestCounts.stopWaiting.store(true);
    wakeServerWaiter();
    // With its queue still open the listener did not end because the link was closed: its poll
    // found the server gone. No request may have been waiting to notice (one that was abandoned
    // when the server's session ended leaves the link looking in front), so the link is marked
    // failed here and the next toggle starts a new server.
    markLinkFailed();
}

void wakeServerWaiter() {
    requestCounts.ownPosts.fetch_add(1);
    const APIRET rc = DosPostEventSem(sharedLoad(mglclient.wakeupSem));
    if (rc != NO_ERROR && rc != ERROR_ALREADY_POSTED)
        requestCounts.ownPosts.fetch_sub(
            1);  // not delivered (the semaphore is gone): nothing to take off
}

void markLinkFailed() {
    DosSelectSession(0);
    sharedStore(mglclient.fullScreenActive, 0);
    sharedStore(sessionFlags.serverUp, 0);
    endServer();
}

Kavrith_packet* serverRecord() {
    return static_cast<Kavrith_packet*>(sharedLoad(mglclient.packet.value) ? mglclient.packet.get()
                                                                           : nullptr);
}

}  // namespace zentravo
