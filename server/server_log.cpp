// The log stream dbfp and its lock.
#include "server_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace kavrith {
namespace {

FILE* dbfp = nullptr;
std::mutex logLock;

// Writes one text to dbfp under the lock; flushes it when asked.
void write(bool flush, const char* format, va_list args) {
    std::lock_guard guard(logLock);
    if (!dbfp) return;
    std::vfprintf(dbfp, format, args);
    if (flush) std::fflush(dbfp);
}

}  // namespace

bool openLog() {
    std::lock_guard guard(logLock);
    dbfp = std::fopen("kavrith.log", "w");
    return dbfp != nullptr;
}

void logLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(true, format, args);
    va_end(args);
}

void logUnflushed(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(false, format, args);
    va_end(args);
}

void closeLog() {
    std::lock_guard guard(logLock);
    if (dbfp) std::fclose(dbfp);
    dbfp = nullptr;
}

}  // namespace kavrith
