// The test build's step points (steps.h): a setting that makes that kavrith stop or kill itself
// when it reaches a named step, so that the library's handling of a server that hangs or dies at
// that step can be tested. The installed kavrith is linked without it and never reads the setting.
//
// KAVRITH_TEST_FAULT=<step>[@<n>]:<stop|kill>: at the n-th time (default the first) the server
// reaches <step> it raises SIGSTOP or SIGKILL on itself. The steps are "start" (before the command
// queue is created) and one per request, taken when the request has been read and before it is
// carried out: "init", "close", "set-mode", "destroy-display", "attach-buffer", "detach-buffer",
// "blit", "stretch-blit", "poll-input", "set-palette", "set-mouse-pos".
#pragma once

#include <cstdint>
#include <string>

namespace kavrith {

struct FaultHook {
    std::string step;    // empty: no fault
    int occurrence = 1;  // the n-th time the step is reached
    int signal = 0;      // SIGSTOP or SIGKILL
};

// Parses a KAVRITH_TEST_FAULT value; an empty step when the value is absent or malformed.
FaultHook parseFaultHook(const char* text);

// The step name of a request code ("blit" for KAVRITH_BLIT), or "" for an unknown code.
const char* requestStepName(uint32_t code);

}  // namespace kavrith
