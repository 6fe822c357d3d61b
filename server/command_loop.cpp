// Reading requests and handing each to its handler.
#include "command_loop.h"

#include <kavrith/protocol.h>
#include <platform/dos.h>

#include <cstdint>

#include "requests.h"
#include "server_log.h"

namespace kavrith {
namespace {

struct RequestKind {
    void (*handle)(CommandLoop&, const Request&);
    // The data word must be the record of a connected client: every code but KAVRITH_INIT (which
    // maps the record) and KAVRITH_POLL_INPUT (whose data word is 0).
    bool needsClient;
};

constexpr RequestKind kRequests[] = {
    {handleInit, false},          {handleClose, true},        {handleSetMode, true},
    {handleDestroyDisplay, true}, {handleAttachBuffer, true}, {handleDetachBuffer, true},
    {handleBlit, true},           {handleStretchBlit, true},  {handlePollInput, false},
    {handleSetPalette, true},     {handleSetMousePos, true},
};
static_assert(std::size(kRequests) == KAVRITH_SET_MOUSE_POS + 1);

}  // namespace

void runCommandLoop(HQUEUE commandQueue) {
    CommandLoop loop;
    while (loop.running) {
        REQUESTDATA element{};
        ULONG length = 0;
        PVOID data = nullptr;
        BYTE priority = 0;
        APIRET rc =
            DosReadQueue(commandQueue, &element, &length, &data, 0, DCWW_WAIT, &priority, 0);
        if (rc) {
            logLine("DosReadQueue returned %ld.\n", static_cast<long>(rc));
            break;
        }
        carryOut(loop, element.ulData, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
    }
}

void carryOut(CommandLoop& loop, ULONG code, uint32_t dataWord) {
    if (code > KAVRITH_SET_MOUSE_POS) {
        logLine("UNKNOWN QUEUE COMMAND!\n");
        loop.running = false;
        return;
    }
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
