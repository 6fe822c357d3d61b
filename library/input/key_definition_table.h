// The key-definition table: one definition per MGL key code 0..105, each a list of steps that
// presses and releases keys for the client over the following frames.
//
// The table is written by the definition dialog and by loading, and read by the key offer
// (display and listener threads), by playback (client's thread) and by saving. Every access goes
// through keyDefinitions.lock; the functions below take it themselves.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace zentravo {

// One step, 16 bits: op in the low (first) byte, arg in the high (second) byte.
struct KeyDefStep {
    uint8_t op;
    uint8_t arg;
    friend bool operator==(KeyDefStep, KeyDefStep) = default;
};
static_assert(sizeof(KeyDefStep) == 2, "a step is 16 bits");

enum : uint8_t {
    KEYDEF_PRESS = 0,    // arg: MGL key code to press
    KEYDEF_RELEASE = 1,  // arg: MGL key code to release
    KEYDEF_REPEAT = 2,   // arg 0; always the last step: start again while the key is held
    KEYDEF_WAIT = 3,     // arg: frames to wait
};

struct KeyDef {
    int32_t numSteps;   // 0: the key has no definition
    KeyDefStep* steps;  // numSteps steps, owned by the table
};

// Keys 0..105 can carry a definition; higher codes cannot.
inline constexpr int32_t KEYDEF_KEYS = 106;

// The table and the lock every access takes.
struct KeyDefinitionTable {
    std::mutex lock;
    KeyDef keys[KEYDEF_KEYS] = {};
};
extern KeyDefinitionTable keyDefinitions;

// The 16-bit form of a step (as the dialog's list items carry it) and back.
inline uint16_t keyDefStepWord(KeyDefStep step) {
    return static_cast<uint16_t>(step.op | (step.arg << 8));
}
inline KeyDefStep keyDefStepFromWord(uint16_t word) {
    return KeyDefStep{static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
}

// A copy of key's steps; empty for a key without a definition or outside 0..105.
std::vector<KeyDefStep> keyDefinitionSteps(int32_t key);
// Gives key the count steps (0 removes its definition). False for a key outside 0..105 or a
// negative count; the table is then unchanged.
bool keyDefinitionReplace(int32_t key, const KeyDefStep* steps, int32_t count);

}  // namespace zentravo
