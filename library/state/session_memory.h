// The session's memory in the shared arena: the frame buffer and packet (gettable, so the
// server can map them), and the copies of the texts and mode list whose addresses go into the
// record.
#pragma once

#include <cstdint>

namespace zentravo {

// A gettable shared block of bytes, zeroed; null when it cannot be had.
void* allocateShared(uint32_t bytes);
// The frame buffer for width x height pixels of depth bits; null when the size cannot be had.
uint8_t* allocateFrameBuffer(int32_t width, int32_t height, int32_t depth);

// Copies the texts and the mode list into the arena and stores their addresses in the record.
void storeSessionTexts(const char* className, const char* windowTitle, const int32_t* modeList);

// Once a session has ended, its blocks are freed by the next KVC_init, so a client that still
// finishes a frame after the end draws into live memory. retireSessionBuffers hands the frame
// buffer and packet over (the server's shutdown does, at the window's close);
// rememberSessionBuffers the texts and whatever was not handed over yet. Each block is freed
// once.
void retireSessionBuffers();
void rememberSessionBuffers();
void releaseEndedSession();

}  // namespace zentravo
