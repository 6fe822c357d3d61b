// Reading and building the INI value of key definitions.
#include "input/key_definition_value.h"

namespace zentravo {

KeyDefValue parseKeyDefinitionValue(const uint8_t* data, size_t length) {
    KeyDefValue value;
    size_t offset = 0;
    while (offset < length) {
        const int32_t key = static_cast<int8_t>(data[offset]);
        if (key < 0 || key >= KEYDEF_KEYS) {
            value.stop = KeyDefValueStop::UnknownKey;
            value.unknownKey = key;
            return value;
        }
        if (offset + 1 >= length) {
            value.stop = KeyDefValueStop::NoCount;
            return value;
        }
        // Read as unsigned so that counts of 128 to 255 survive a save and a load.
        const size_t count = data[offset + 1];
        offset += 2;
        KeyDefRecord& record = value.records.emplace_back(KeyDefRecord{key, {}});
        // Only the steps actually present are kept when the value ends inside the record.
        const size_t present = (length - offset) / 2;
        record.steps.reserve(count < present ? count : present);
        for (size_t i = 0; i < count; ++i) {
            if (length - offset < 2) {
                value.stop = KeyDefValueStop::StepsCut;
                return value;
            }
            record.steps.push_back(KeyDefStep{data[offset], data[offset + 1]});
            offset += 2;
        }
    }
    return value;
}

KeyDefValueBuilt buildKeyDefinitionValue(const KeyDef* table) {
    KeyDefValueBuilt built;
    for (int32_t key = 0; key < KEYDEF_KEYS; ++key) {
        const KeyDef& def = table[key];
        if (def.numSteps == 0) continue;
        if (def.numSteps < 0 || def.numSteps > KEYDEF_MAX_STORED_STEPS) {
            // A shortened or wrapped count would load as a different definition: leave it out.
            built.tooLong.push_back(key);
            continue;
        }
        built.bytes.push_back(static_cast<uint8_t>(key));
        built.bytes.push_back(static_cast<uint8_t>(def.numSteps));
        for (int32_t i = 0; i < def.numSteps; ++i) {
            built.bytes.push_back(def.steps[i].op);
            built.bytes.push_back(def.steps[i].arg);
        }
    }
    return built;
}

}  // namespace zentravo
