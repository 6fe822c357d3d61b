// The library's link to the full-screen server: starting it and switching to it, the mode
// choice, the requests, the listener thread and the shutdown. Internal to the library.
#pragma once

#include <kavrith/protocol.h>
#include <platform/os2def.h>

#include <cstdint>

struct PresentationPath;

// What became of a synchronous request.
enum class CommandOutcome {
    answered,   // the server carried it out and posted
    notSent,    // full screen is not in front (or the link has failed): nothing was written
    abandoned,  // the session left the front before the answer came; the answer stays owed
    failed,     // the server is gone or did not answer KAVRITH_INIT: the link is marked failed
};

// Sends one request through the command queue and waits for the server's answer to it.
CommandOutcome Kavrith_synchronous_command(ULONG request, ULONG length, void* data);
// Writes KAVRITH_SET_PALETTE or KAVRITH_SET_MOUSE_POS without waiting; the post the server
// makes for it is counted as owed, so no synchronous wait takes it for its own answer.
void Kavrith_post(ULONG request);
// Writes KAVRITH_POLL_INPUT (no answer); the write's result.
APIRET Kavrith_pollInput();
// A post of the wake-up semaphore by the library itself (the listener at a switch away and at
// its end): it releases a waiting request without counting as an answer.
void Kavrith_wakeWaiter();
// The listener has ended (its queue closed or the server gone): a waiting request fails, and a
// link whose server went away is marked failed.
void Kavrith_listenerEnded();
// The longest a synchronous request waits for its answer before the link is marked failed
// (10 s unless changed; tests shorten it).
void Kavrith_setAnswerLimit(ULONG ms);
// Starts counting answers afresh for a new server.
void Kavrith_resetAnswers();

// The server program to start: its installed path beside the installed library, or its name
// for the platform's program search (the build tree).
const char* Kavrith_serverProgram();
// Starts the server, switches to it, chooses the mode and attaches the frame: 0, or the start's
// failure code (1 to 10).
int32_t KVC_MGL_init();
// Chooses the full-screen mode again for the current viewport and frame.
void Kavrith_reselectMode();
// Takes the frame and the mode back from the server, closes the link and hands the frame
// buffer and packet to the session's deferred release.
void Kavrith_shutdown();
// Closes what a link that failed (the server died, or its start failed half-way) still holds:
// the listener thread, the queues, the wake-up semaphore and sync_command_mux.
void Kavrith_releaseFailedLink();
// The link has failed: back to the desktop, no further request is written.
void Kavrith_markFailed();

// Mode negotiation: each fitting mode of the client's list in turn until the server sets one.
enum class Negotiation { taken, none, interrupted };
Negotiation Kavrith_negotiateMode();
// Fills the attach view from the frame and sends KAVRITH_ATTACH_BUFFER.
CommandOutcome Kavrith_attachFrame();
// Closes the command queue, the listener queue (after ending the listener thread), the wake-up
// semaphore and sync_command_mux, clearing their handles.
void Kavrith_closeLink();

// The listener thread's function, and ending it from outside (not from itself).
void ClientListenerThread(ULONG);
void Kavrith_endListener();

// The window procedure's branches that belong to the link.
void Kavrith_toggleFullScreen();
void Kavrith_closeForShutdown();

// Presenting through the server while its session is in front.
extern const PresentationPath kFullScreenPath;

// The record shared with the server.
Kavrith_packet* Kavrith_record();
