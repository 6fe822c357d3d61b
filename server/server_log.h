// The server's debug log "kavrith.log" in the working folder. Every call writes one formatted
// text; the main thread and the switch callback both log, so writes are serialised.
#pragma once

namespace kavrith {

// Creates "kavrith.log" in the working folder, or empties it. False when it cannot be opened;
// the server then runs without a log.
bool openLog();
// Writes the text and flushes it at once.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the text and leaves it in the stream's buffer until the next flush.
void logUnflushed(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Flushes and closes the log.
void closeLog();

}  // namespace kavrith
