// Loading key definitions from an INI file and saving them to it.
#include <platform/pm.h>
#include <platform/prf.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "input/key_definition_table.h"
#include "input/key_definition_value.h"
#include "state/client.h"

namespace zentravo {

namespace {

const char* shown(const char* text) {
    return text ? text : "";
}

// A missing application or key name would make the profile functions list or remove whole
// applications instead of reading or writing one value.
bool valueNamed(const char* application, const char* key) {
    if (application && *application && key && *key) return true;
    kvcLog("No INI application or key name given for keyboard customizations.\n");
    return false;
}

HINI openIni(const char* iniFile) {
    return PrfOpenProfile(WinQueryAnchorBlock(std::atomic_ref(mglclient.hwndFrame).load()),
                          iniFile);
}

void apply(const std::vector<KeyDefRecord>& records) {
    // All records go in under one lock; a key with two records ends with the last one. The old
    // steps are released after the lock is given up.
    std::vector<KeyDefStep*> released;
    {
        std::lock_guard guard(keyDefinitions.lock);
        for (const KeyDefRecord& record : records) {
            KeyDef& def = keyDefinitions.keys[record.key];
            released.push_back(def.steps);
            const auto count = static_cast<int32_t>(record.steps.size());
            def.steps = count ? new KeyDefStep[count] : nullptr;
            std::copy(record.steps.begin(), record.steps.end(), def.steps);
            def.numSteps = count;
        }
    }
    for (KeyDefStep* steps : released) delete[] steps;
}

}  // namespace

extern "C" KVC_API void KVC_loadCustomKeyboard(const char* iniFile, const char* application,
                                               const char* key) {
    HINI ini = openIni(iniFile);
    kvcLog("Loading keyboard customizations from INI.\n");
    if (!ini) {
        kvcLog("Unable to open INI file: %s\n", shown(iniFile));
        return;
    }
    ULONG size = 0;
    if (valueNamed(application, key)) PrfQueryProfileSize(ini, application, key, &size);
    if (size == 0) {
        PrfCloseProfile(ini);
        return;
    }
    std::vector<uint8_t> data(size);
    ULONG length = size;
    if (!PrfQueryProfileData(ini, application, key, data.data(), &length)) length = 0;
    const KeyDefValue value = parseKeyDefinitionValue(data.data(), length);
    apply(value.records);
    switch (value.stop) {
        case KeyDefValueStop::End:
            break;
        case KeyDefValueStop::UnknownKey:
            kvcLog(
                "Unknown key (%d) specified in keyboard definition.\nRest of definition "
                "ignored.\n",
                value.unknownKey);
            break;
        case KeyDefValueStop::NoCount:
        case KeyDefValueStop::StepsCut:
            kvcLog("Unexpected end of key definition data in INI.\n");
            break;
    }
    PrfCloseProfile(ini);
}

extern "C" KVC_API void KVC_saveCustomKeyboard(const char* iniFile, const char* application,
                                               const char* key) {
    HINI ini = openIni(iniFile);
    kvcLog("Saving keyboard customizations to INI.\n");
    if (!ini) {
        kvcLog("Unable to open INI file: %s\n", shown(iniFile));
        return;
    }
    if (!valueNamed(application, key)) {
        PrfCloseProfile(ini);
        return;
    }
    KeyDefValueBuilt built;
    {
        std::lock_guard guard(keyDefinitions.lock);
        built = buildKeyDefinitionValue(keyDefinitions.keys);
    }
    for (int32_t tooLong : built.tooLong) {
        kvcLog("Key definition of key %d has more than %d steps and cannot be saved.\n", tooLong,
               KEYDEF_MAX_STORED_STEPS);
    }
    // Definitions that all had to be left out are not "no definitions": removing the stored
    // value would lose what an earlier save kept, so it stays and the log says so.
    if (built.bytes.empty() && !built.tooLong.empty()) {
        kvcLog("No key definition could be saved; the stored keyboard customizations are kept.\n");
        PrfCloseProfile(ini);
        return;
    }
    // No definitions: the value is removed from the file (no data).
    const bool empty = built.bytes.empty();
    const BOOL written =
        PrfWriteProfileData(ini, application, key, empty ? nullptr : built.bytes.data(),
                            static_cast<ULONG>(built.bytes.size()));
    PrfCloseProfile(ini);
    // A failed write is reported as one, never as a success.
    if (!written) {
        kvcLog("Unable to write keyboard customizations to INI file: %s\n", shown(iniFile));
    } else if (!empty) {
        kvcLog("Keyboard customizations saved to INI successfully.\n");
    }
}

}  // namespace zentravo
