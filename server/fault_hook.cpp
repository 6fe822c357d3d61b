// The test-only fault hook: parsing KAVRITH_TEST_FAULT and raising the signal at its step.
#include "fault_hook.h"

#include <kavrith/protocol.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>

#include "steps.h"

namespace kavrith {
namespace {

constexpr const char* kStepNames[] = {
    "init", "close",        "set-mode",   "destroy-display", "attach-buffer", "detach-buffer",
    "blit", "stretch-blit", "poll-input", "set-palette",     "set-mouse-pos",
};
static_assert(std::size(kStepNames) == KAVRITH_SET_MOUSE_POS + 1);

}  // namespace

FaultHook parseFaultHook(const char* text) {
    FaultHook hook;
    if (!text) return hook;
    const std::string value(text);
    const size_t colon = value.rfind(':');
    if (colon == std::string::npos) return hook;
    const std::string action = value.substr(colon + 1);
    std::string step = value.substr(0, colon);
    if (action == "stop")
        hook.signal = SIGSTOP;
    else if (action == "kill")
        hook.signal = SIGKILL;
    else
        return hook;
    if (const size_t at = step.find('@'); at != std::string::npos) {
        char* end = nullptr;
        const long n = std::strtol(step.c_str() + at + 1, &end, 10);
        if (end == step.c_str() + at + 1 || *end != '\0' || n < 1 || n > 1000000) return hook;
        hook.occurrence = static_cast<int>(n);
        step.resize(at);
    }
    hook.step = step;
    return hook;
}

const char* requestStepName(uint32_t code) {
    return code < std::size(kStepNames) ? kStepNames[code] : "";
}

namespace {

// Counts the step and raises the configured signal when its occurrence is reached. Reads the
// setting from the environment once.
void reachStep(const char* step) {
    // Only the command loop's thread reaches steps, so the count needs no lock.
    static const FaultHook hook = parseFaultHook(std::getenv("KAVRITH_TEST_FAULT"));
    static int reached = 0;
    if (hook.step.empty() || hook.step != step) return;
    if (++reached == hook.occurrence) raise(hook.signal);
}

}  // namespace

void reachStart() {
    reachStep("start");
}

void reachRequest(uint32_t code) {
    reachStep(requestStepName(code));
}

}  // namespace kavrith
