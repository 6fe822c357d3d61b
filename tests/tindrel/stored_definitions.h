// The key definitions a sample keeps in its INI file, under the application "Keyboard settings"
// and the key "Customizations" as both samples name them: written before a run, read after it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tindreltest {

// Writes the value (records of key code, step count and steps); false when the file cannot be.
bool writeDefinitions(const std::filesystem::path& ini, std::vector<uint8_t> value);

// The value stored in the file; empty when there is none.
std::vector<uint8_t> storedDefinitions(const std::filesystem::path& ini);

}  // namespace tindreltest
