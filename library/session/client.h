// The library's one client session: the record the client reads, its callbacks, the viewport,
// and the debug log. Internal to the library.
#pragma once

#include <cstdint>

#include "zentravo.h"

extern ClientState mglclient;
extern ClientEvents mglevents;

// The viewport: an inclusive rectangle of the frame buffer, row 0 at the top.
extern int32_t view_x1, view_y1, view_x2, view_y2;
// Window size relative to the viewport, in thousandths.
extern int32_t xscale, yscale;

// The debug log "kvc_debug.log": opened (emptied) in the current directory by kvcLogOpen, one
// formatted print and a flush per line, nothing written while closed.
bool kvcLogOpen();
void kvcLogClose();
void kvcLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same without the flush, for the few lines that are not flushed.
void kvcLogNoFlush(const char* format, ...) __attribute__((format(printf, 1, 2)));
