// The machine settings that describe the desktop screen and DIVE: PLATFORM_SCREEN,
// PLATFORM_SCREEN_ACCESS and PLATFORM_DIVE_INPUTS, parsed into one record.
#pragma once

#include <platform/dive.h>

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

enum class ScreenAccess : uint32_t { Direct = 0, Banked = 1, None = 2 };

inline constexpr uint32_t kMaxDiveInputs = 8;

struct ScreenSettings {
    uint32_t width = 1024;
    uint32_t height = 768;
    uint32_t pitchBytes = 1024 * 4;
    FOURCC fourcc = FOURCC_BGR4;
    ScreenAccess access = ScreenAccess::Direct;
    uint32_t diveInputCount = 4;
    FOURCC diveInputs[kMaxDiveInputs] = {FOURCC_LUT8, FOURCC_R565, FOURCC_BGR3, FOURCC_BGR4};
};

// Each parser returns false and says why in *error for a value it cannot take; null means the
// variable is unset and the default holds.
bool parseScreen(const char* value, ScreenSettings& out, std::string* error);
bool parseScreenAccess(const char* value, ScreenSettings& out, std::string* error);
bool parseDiveInputs(const char* value, ScreenSettings& out, std::string* error);

// All three from the environment of this process.
std::optional<ScreenSettings> screenSettingsFromEnvironment(std::string* error);

}  // namespace platform
