// The INI value that holds key definitions: records of (key, step count, steps), no header.
//
//   offset 0  key code 0..105
//   offset 1  number of steps N
//   offset 2  N steps, each op byte then arg byte
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/key_definition_table.h"

namespace zentravo {

// A record holds at most this many steps: the count is one byte.
inline constexpr int32_t KEYDEF_MAX_STORED_STEPS = 255;

struct KeyDefRecord {
    int32_t key;
    std::vector<KeyDefStep> steps;
};

enum class KeyDefValueStop {
    End,         // the whole value was read
    UnknownKey,  // a record's key is outside 0..105: it and the rest are ignored
    NoCount,     // the value ends after a record's key
    StepsCut,    // the value ends inside a record's steps: that record keeps the steps read
};

struct KeyDefValue {
    std::vector<KeyDefRecord> records;  // in the order stored; a later record of a key wins
    KeyDefValueStop stop = KeyDefValueStop::End;
    int32_t unknownKey = 0;  // for UnknownKey: the key byte as a signed 8-bit number
};

// Reads a stored value. The count byte is read as 0..255, so every count that saving writes
// comes back as written.
KeyDefValue parseKeyDefinitionValue(const uint8_t* data, size_t length);

struct KeyDefValueBuilt {
    std::vector<uint8_t> bytes;    // one record per defined key, in ascending key order
    std::vector<int32_t> tooLong;  // defined keys left out: more steps than a record holds
};

// Builds the value for the 106 definitions of table (the caller holds keyDefinitions.lock).
KeyDefValueBuilt buildKeyDefinitionValue(const KeyDef* table);

}  // namespace zentravo
