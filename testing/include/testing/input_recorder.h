// The calls that reach a client's inputEvent callback, recorded from any thread.
#pragma once

#include <testing/recorder.h>

#include <cstdint>
#include <ostream>

namespace testing_support {

struct InputCall {
    int32_t kind, a, b;
    bool operator==(const InputCall&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const InputCall& call) {
    return out << "(" << call.kind << ", " << call.a << ", " << call.b << ")";
}

// The one record that recordInput writes to.
inline Recorder<InputCall>& inputCalls() {
    static Recorder<InputCall> calls;
    return calls;
}

// An inputEvent callback that records each call.
inline void recordInput(int32_t kind, int32_t a, int32_t b) {
    inputCalls().add({kind, a, b});
}

}  // namespace testing_support
