// The debug log "kvc_debug.log". Its stream is found through the record's logFile word, so the
// log's only state of its own is the lock that keeps lines whole.
#include <platform/dos.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "state/client.h"

namespace zentravo {

namespace {

// The record's logFile word is a 32-bit address: the stream's holder lives in the arena.
struct LogStream {
    FILE* file;
};

std::mutex logLock;  // one line at a time, and never while the log is being closed

LogStream* currentLog() {
    uint32_t address = std::atomic_ref(mglclient.logFile.value).load();
    return static_cast<LogStream*>(KVC_addressToPointer(address));
}

void writeLine(bool flush, const char* format, va_list args) {
    std::lock_guard guard(logLock);
    LogStream* log = currentLog();
    if (!log || !log->file) return;
    std::vfprintf(log->file, format, args);
    if (flush) std::fflush(log->file);
}

}  // namespace

bool kvcLogOpen() {
    std::lock_guard guard(logLock);
    if (currentLog()) return true;
    FILE* file = std::fopen("kvc_debug.log", "w");
    if (!file) return false;
    void* block = nullptr;
    if (DosAllocSharedMem(&block, nullptr, sizeof(LogStream), PAG_COMMIT | PAG_READ | PAG_WRITE)) {
        std::fclose(file);
        return false;
    }
    static_cast<LogStream*>(block)->file = file;
    KVC_Address32<void> address{};
    address = block;
    std::atomic_ref(mglclient.logFile.value).store(address.value);
    return true;
}

void kvcLogClose() {
    std::lock_guard guard(logLock);
    LogStream* log = currentLog();
    if (!log) return;
    std::atomic_ref(mglclient.logFile.value).store(0);
    if (log->file) std::fclose(log->file);
    DosFreeMem(log);
}

void kvcLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(true, format, args);
    va_end(args);
}

void kvcLogNoFlush(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(false, format, args);
    va_end(args);
}

}  // namespace zentravo
