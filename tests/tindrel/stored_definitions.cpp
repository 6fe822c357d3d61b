/*
 * Each function opens the INI file as a profile, moves one binary value under the fixed
 * application and key, and closes the profile again.
 */
#include "stored_definitions.h"

#include <platform/prf.h>

namespace tindreltest {

namespace {
const char kApplication[] = "Keyboard settings";
const char kKey[] = "Customizations";
}  // namespace

bool writeDefinitions(const std::filesystem::path& ini, std::vector<uint8_t> value) {
    HINI profile = PrfOpenProfile(0, ini.c_str());
    if (!profile) return false;
    // The result is held so that the profile is closed whether or not the write succeeded.
    const bool written = PrfWriteProfileData(profile, kApplication, kKey, value.data(),
                                             static_cast<ULONG>(value.size()));
    PrfCloseProfile(profile);
    return written;
}

std::vector<uint8_t> storedDefinitions(const std::filesystem::path& ini) {
    std::vector<uint8_t> value;
    HINI profile = PrfOpenProfile(0, ini.c_str());
    if (!profile) return value;
    ULONG size = 0;
    // The size comes first, to fit the buffer: six stored bytes give a six-byte vector, a missing
    // key an empty one.
    if (PrfQueryProfileSize(profile, kApplication, kKey, &size) && size) {
        value.resize(size);
        PrfQueryProfileData(profile, kApplication, kKey, value.data(), &size);
    }
    PrfCloseProfile(profile);
    return value;
}

}  // namespace tindreltest
