// Reading requests and handing each to its handler.
#include "command_loop.h"

#include <kavrith/protocol.h>
#include <platform/dos.h>
#include <platform/machine.h>

#include <cstdint>

#include "process_liveness.h"
#include "requests.h"
#include "server_log.h"
#include "steps.h"

namespace kavrith {
namespace {

struct RequestKind {
    uint32_t code;
    void (*handle)(CommandLoop&, const Request&);
    // The data word must be the record of a connected client: every code but KAVRITH_INIT (which
    // maps the record) and KAVRITH_POLL_INPUT (whose data word is 0).
    bool needsClient;
};

// Indexed by the request code: each row names its code, and the build checks it sits there.
constexpr RequestKind kRequests[] = {
    {KAVRITH_INIT, handleInit, false},
    {KAVRITH_CLOSE, handleClose, true},
    {KAVRITH_SET_MODE, handleSetMode, true},
    {KAVRITH_DESTROY_DISPLAY, handleDestroyDisplay, true},
    {KAVRITH_ATTACH_BUFFER, handleAttachBuffer, true},
    {KAVRITH_DETACH_BUFFER, handleDetachBuffer, true},
    {KAVRITH_BLIT, handleBlit, true},
    {KAVRITH_STRETCH_BLIT, handleStretchBlit, true},
    {KAVRITH_POLL_INPUT, handlePollInput, false},
    {KAVRITH_SET_PALETTE, handleSetPalette, true},
    {KAVRITH_SET_MOUSE_POS, handleSetMousePos, true},
};
static_assert(std::size(kRequests) == KAVRITH_SET_MOUSE_POS + 1);

constexpr bool eachRowAtItsCode() {
    for (size_t i = 0; i < std::size(kRequests); ++i)
        if (kRequests[i].code != i) return false;
    return true;
}
static_assert(eachRowAtItsCode(), "a request row is not at the index of its code");

// How often a server with nothing to do looks for clients that went away without closing.
constexpr ULONG kClientCheckMs = 500;

// Closes, as if it had sent KAVRITH_CLOSE, every client whose process has ended without
// closing its link (a client that only closed its listener queue still runs and keeps it). What it
// held (its record, its frame buffers, the display) is let go, whether the server's session is
// in front or in the background, and the screen goes back to the desktop if this server's
// session was in front.
void closeGoneClients(CommandLoop& loop) {
    for (bool closedOne = true; closedOne && loop.running;) {
        closedOne = false;
        for (const ClientLink& link : loop.clients.all()) {
            if (!processEnded(link.pid)) continue;
            logLine("Client at %lx has gone without closing its link.\n",
                    static_cast<unsigned long>(link.record));
            Request request;
            request.code = KAVRITH_CLOSE;
            request.address = link.record;
            request.record = reinterpret_cast<Kavrith_packet*>(static_cast<uintptr_t>(link.record));
            request.client = &link;
            closeGoneClient(loop, request);  // removes the link: the walk starts again
            if (platform::foregroundSession() == platform::currentSession()) DosSelectSession(0);
            closedOne = true;
            break;
        }
    }
}

// Reads the next request; between requests, every kClientCheckMs without one, looks for clients
// that have gone. NO_ERROR with loop.running cleared when the last of them went.
APIRET readRequest(HQUEUE commandQueue, HEV arrived, CommandLoop& loop, REQUESTDATA* element,
                   ULONG* length, PVOID* data) {
    for (;;) {
        BYTE priority = 0;
        APIRET rc =
            DosReadQueue(commandQueue, element, length, data, 0, DCWW_NOWAIT, &priority, arrived);
        if (rc != ERROR_QUE_EMPTY) return rc;
        rc = DosWaitEventSem(arrived, kClientCheckMs);
        if (rc == ERROR_TIMEOUT) {
            closeGoneClients(loop);
            if (!loop.running) return NO_ERROR;
            continue;
        }
        if (rc) return rc;
        ULONG count = 0;
        DosResetEventSem(arrived, &count);
    }
}

}  // namespace

void runCommandLoop(HQUEUE commandQueue) {
    CommandLoop loop;
    HEV arrived = 0;
    if (const APIRET rc = DosCreateEventSem(nullptr, &arrived, 0, FALSE); rc) {
        logLine("Error %ld creating the command queue's semaphore.\n", static_cast<long>(rc));
        return;
    }
    while (loop.running) {
        REQUESTDATA element{};
        ULONG length = 0;
        PVOID data = nullptr;
        const APIRET rc = readRequest(commandQueue, arrived, loop, &element, &length, &data);
        if (rc) {
            logLine("DosReadQueue returned %ld.\n", static_cast<long>(rc));
            break;
        }
        if (!loop.running) break;
        carryOut(loop, element.ulData, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
    }
    DosCloseEventSem(arrived);
}

void carryOut(CommandLoop& loop, ULONG code, uint32_t dataWord) {
    if (code > KAVRITH_SET_MOUSE_POS) {
        logLine("UNKNOWN QUEUE COMMAND!\n");
        loop.running = false;
        return;
    }
    reachRequest(code);
    const RequestKind& kind = kRequests[code];
    Request request;
    request.code = code;
    request.address = dataWord;
    if (kind.needsClient) {
        // Anything else in the data word would be memory the server never mapped.
        request.client = loop.clients.find(request.address);
        if (!request.client) {
            logLine("Request %lu ignored: %lx is not the record of a connected client.\n",
                    static_cast<unsigned long>(request.code),
                    static_cast<unsigned long>(request.address));
            return;
        }
        request.record = reinterpret_cast<Kavrith_packet*>(static_cast<uintptr_t>(request.address));
    }
    kind.handle(loop, request);
}

}  // namespace kavrith
