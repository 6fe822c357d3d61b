// Waiting for the screen (the desktop or a full-screen mode) to change, for tools and tests that
// must know a program has shown new frames (<platform/machine.h>).
#include <platform/errors.h>
#include <platform/machine.h>

#include "internal/desktop_screen.h"
#include "internal/wait.h"

namespace platform {

APIRET waitScreenChanges(uint32_t count, ULONG timeoutMs) {
    std::atomic<uint32_t>* counter = screenChangeCounter();
    if (!counter) return ERROR_PLATFORM_NO_MACHINE;
    const Deadline deadline = Deadline::after(timeoutMs);
    const uint32_t start = counter->load();
    for (;;) {
        // Unsigned difference: the counter may wrap while we wait.
        const uint32_t now = counter->load();
        if (now - start >= count) return NO_ERROR;
        const WaitResult r = waitWord(*counter, now, deadline);
        if (r == WaitResult::Killed) return ERROR_INTERRUPT;
        if (r == WaitResult::TimedOut) return ERROR_TIMEOUT;
    }
}

}  // namespace platform
