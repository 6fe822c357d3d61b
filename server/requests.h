// The command loop's own state and the handler of every request code.
#pragma once

#include <kavrith/protocol.h>
#include <platform/mgl.h>

#include <cstdint>

#include "buffer_contexts.h"
#include "client_table.h"
#include "palette_loader.h"
#include "switch_state.h"

namespace kavrith {

// Everything but `switched` is the command loop's thread's alone.
struct CommandLoop {
    bool running = true;
    int clientCount = 0;            // successful KAVRITH_INITs less KAVRITH_CLOSEs
    PaletteBytes lastPalette = {};  // the palette loaded last, all zero at start
    bool refreshPalette = false;    // the next KAVRITH_SET_PALETTE loads every entry
    MGLDC* display = nullptr;       // the current full-screen mode's context; null = none
    event_t event{};                // the record EVT_getNext fills
    uint32_t buttons = 0;           // the buttons held as forwarded to clients (bits 1, 2, 4)
    ClientTable clients;
    BufferContexts buffers;
    SwitchState& switched = switchState;  // shared with the switch notifier
};

// One request: its code, the data word, and for codes that name a record the record (mapped by
// the server) and the client it belongs to.
struct Request {
    uint32_t code = 0;
    uint32_t address = 0;
    Kavrith_packet* record = nullptr;
    const ClientLink* client = nullptr;
};

// Answers a request: posts the client's wake-up semaphore once.
void answer(const Request& request);

void handleInit(CommandLoop& loop, const Request& request);
void handleClose(CommandLoop& loop, const Request& request);
// Closes the link of a client whose process has ended, as its KAVRITH_CLOSE would, but without
// waiting for the session to come back to the front: nothing may ever bring it back.
void closeGoneClient(CommandLoop& loop, const Request& request);
void handleSetMode(CommandLoop& loop, const Request& request);
void handleDestroyDisplay(CommandLoop& loop, const Request& request);
void handleAttachBuffer(CommandLoop& loop, const Request& request);
void handleDetachBuffer(CommandLoop& loop, const Request& request);
void handleBlit(CommandLoop& loop, const Request& request);
void handleStretchBlit(CommandLoop& loop, const Request& request);
void handlePollInput(CommandLoop& loop, const Request& request);
void handleSetPalette(CommandLoop& loop, const Request& request);
void handleSetMousePos(CommandLoop& loop, const Request& request);

// Copies a view of the shared record into the server's memory in one go, so that a client
// writing the record at the same time cannot change a field between its check and its use.
template <typename View>
View snapshot(const View& shared);

}  // namespace kavrith

#include "record_snapshot.h"
