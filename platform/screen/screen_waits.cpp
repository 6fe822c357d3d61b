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
    const uint32_t start = counter->load();
    // Unsigned difference: the counter may wrap while we wait.
    return waitForWord(*counter, Deadline::after(timeoutMs),
                       [&](uint32_t now) { return now - start >= count; });
}

}  // namespace platform
