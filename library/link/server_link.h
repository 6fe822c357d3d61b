// The library's link to the full-screen server: starting it and switching to it, the mode
// choice, the requests, the listener thread and the shutdown. Internal to the library.
#pragma once

#include <kavrith/protocol.h>
#include <platform/os2def.h>

#include <cstdint>

namespace zentravo {

struct PresentationPath;

// What became of a synchronous request.
enum class CommandOutcome {
    answered,   // the server carried it out and posted
    notSent,    // full screen is not in front (or the link has failed): nothing was written
    abandoned,  // the session left the front before the answer came; the answer stays owed
    failed,     // the server is gone or did not answer KAVRITH_INIT: the link is marked failed
};

// The request record is written only here, by the thread that sends a request, just before it
// goes: a synchronous request's fields under sessionLocks.serverRequest (which the sender holds
// around writing them, reading the answer and the request itself; it nests), the palette and the
// pointer position copied in from the library's own memory by the two posts below.

// Sends one request through the command queue and waits for the server's answer to it.
CommandOutcome serverCommand(ULONG request, ULONG length, void* data);
// Write KAVRITH_SET_PALETTE (the palette as it is now) or KAVRITH_SET_MOUSE_POS without
// waiting; the post the server makes for each is counted as owed, so no synchronous wait takes
// it for its own answer. The palette's bytes overlap KAVRITH_INIT's names, so its copy is made
// under sessionLocks.serverRequest, which a KAVRITH_INIT holds until it is answered.
void postPaletteToServer();
void postPointerToServer(int32_t x, int32_t y);
// Writes KAVRITH_POLL_INPUT (no answer); the write's result.
APIRET pollServerInput();
// A post of the wake-up semaphore by the library itself (the listener at a switch away and at
// its end): it releases a waiting request without counting as an answer.
void wakeServerWaiter();
// The listener of the link whose listener queue is `queue` has ended (its queue closed or the
// server gone): when that is still the link's queue, a waiting request fails and a link whose
// server went away is marked failed. A listener left over from an earlier link does nothing.
void listenerEnded(HQUEUE queue);
// The longest a synchronous request waits for its answer before the link is marked failed
// (10 s unless changed; tests shorten it).
void setServerAnswerLimit(ULONG ms);
// Starts counting answers afresh for a new server.
void resetServerAnswers();

// The server program to start: its installed path beside the installed library, or its name
// for the platform's program search (the build tree).
const char* serverProgram();
// The thread that reads the server's notifications for the link. It belongs to the input side,
// which turns most of them into the client's input; the window hands it to the link.
using ListenerThread = void (*)(ULONG);
// Starts the server and listener as the link's listener thread, switches to the server, chooses
// the mode and attaches the frame: 0, or the start's failure code (1 to 12, server_start.cpp
// lists them).
int32_t startServerLink(ListenerThread listener);
// Chooses the full-screen mode again for the current viewport and frame.
void reselectServerMode();
// Takes the frame and the mode back from the server, closes the link and hands the frame
// buffer and packet to the session's deferred release.
void shutDownServerLink();
// Closes what a link that failed (the server died, or its start failed half-way) still holds:
// the listener thread, the queues, the wake-up semaphore and sessionLocks.serverRequest, and ends
// its server if that still runs.
void releaseFailedLink();
// The link has failed: back to the desktop, no further request is written, and the server
// that did not answer is ended.
void markLinkFailed();

// The server process of the link (server_process.cpp): the session it runs in and its process.
void useServer(ULONG session, PID pid);
// Ends the link's server session if it still runs (the link was given up on it) and forgets
// it. The machine's rules apply: only a session that this process's session started can be
// ended (DosStopSession).
void endServer();
// The running session whose process is pid (a server found holding the command queue); 0 when
// there is none.
ULONG sessionOfProcess(PID pid);
// Sends KAVRITH_CLOSE. A server that did not take it (no answer) still holds this client and
// would never end by itself: it is ended. One that took it ends by itself after its last
// client, and is forgotten.
void sendServerClose();

// Mode negotiation: each fitting mode of the client's list in turn until the server sets one.
enum class Negotiation { taken, none, interrupted };
Negotiation negotiateMode();
// Fills the attach view from the frame and sends KAVRITH_ATTACH_BUFFER; *bufferDC gets the
// answer (0 when the server could not take the frame, or when no answer came).
CommandOutcome attachFrameToServer(uint32_t* bufferDC);
// Closes the command queue, the listener queue (after ending the listener thread), the wake-up
// semaphore and sessionLocks.serverRequest, clearing their handles.
void closeServerLink();

// Ending the listener thread from outside (not from itself). The end is bounded: a listener held
// in the client's input callback is asked to end at its next platform wait and then left to end
// by itself, on a queue that is closed by then.
void endListener();

// The window procedure's branches that belong to the link. A toggle that starts the server starts
// listener as the link's listener thread.
void toggleFullScreen(ListenerThread listener);
void closeLinkForShutdown();

// Presenting through the server while its session is in front.
extern const PresentationPath kFullScreenPath;

// The record shared with the server.
Kavrith_packet* serverRecord();

}  // namespace zentravo
