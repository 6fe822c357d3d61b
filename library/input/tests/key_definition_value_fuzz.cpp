// Fuzz target for the parser of the stored key-definition value: it never reads outside the
// value, accounts for every byte it reads, and what it loads saves and loads back unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/key_definition_value.h"

using namespace zentravo;

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// The definitions a load leaves in an empty table.
std::vector<std::vector<KeyDefStep>> load(const KeyDefValue& value) {
    std::vector<std::vector<KeyDefStep>> table(KEYDEF_KEYS);
    for (const KeyDefRecord& record : value.records) table[record.key] = record.steps;
    return table;
}

bool same(const std::vector<std::vector<KeyDefStep>>& a,
          const std::vector<std::vector<KeyDefStep>>& b) {
    for (int32_t key = 0; key < KEYDEF_KEYS; ++key) {
        if (a[key].size() != b[key].size()) return false;
        for (size_t i = 0; i < a[key].size(); ++i) {
            if (keyDefStepWord(a[key][i]) != keyDefStepWord(b[key][i])) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the value's length, so the sanitizer sees any read past its end.
    const std::vector<uint8_t> bytes(data, data + size);
    const KeyDefValue value = parseKeyDefinitionValue(bytes.data(), bytes.size());
    size_t used = 0;
    for (const KeyDefRecord& record : value.records) {
        check(record.key >= 0 && record.key < KEYDEF_KEYS);
        check(record.steps.size() <= KEYDEF_MAX_STORED_STEPS);
        used += 2 + 2 * record.steps.size();
    }
    check(used <= size);
    if (value.stop == KeyDefValueStop::End) check(used == size);
    if (value.stop == KeyDefValueStop::UnknownKey) {
        check(value.unknownKey < 0 || value.unknownKey >= KEYDEF_KEYS);
    }

    const auto table = load(value);
    std::vector<KeyDef> defs(KEYDEF_KEYS);
    for (int32_t key = 0; key < KEYDEF_KEYS; ++key) {
        defs[key].numSteps = static_cast<int32_t>(table[key].size());
        defs[key].steps = const_cast<KeyDefStep*>(table[key].data());
    }
    const KeyDefValueBuilt built = buildKeyDefinitionValue(defs.data());
    check(built.tooLong.empty());
    const KeyDefValue reread = parseKeyDefinitionValue(built.bytes.data(), built.bytes.size());
    check(reread.stop == KeyDefValueStop::End);
    for (size_t i = 1; i < reread.records.size(); ++i) {
        check(reread.records[i - 1].key < reread.records[i].key);
    }
    check(same(load(reread), table));
    return 0;
}
