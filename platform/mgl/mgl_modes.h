// MGL's mode table: the machine's PLATFORM_FS_MODES in order, then the custom modes that this
// process added, and the modes that PLATFORM_FS_FAILING_MODES makes "found but not creatable".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::mgl {

struct Mode {
    int width = 0, height = 0, bits = 0;
    bool operator==(const Mode&) const = default;
};

// A list "WxHxD,WxHxD,..." (depths 8, 16, 24 or 32: the mode surfaces are
// "LUT8", "R565", "RGB3" and "RGB4"); nothing, and the reason in *error,
// for a malformed one.
std::optional<std::vector<Mode>> parseModes(const char* text, std::string* error);
// The usual modes: 320x200 to 1280x1024 in 8, 16, 24 and 32 bits.
const std::vector<Mode>& defaultModes();

// This process's table (read from the environment on first use; a bad setting is reported on
// stderr once and the default used).
std::vector<Mode> modeTable();
// Adds a custom mode; false for an impossible size or depth.
bool addCustomMode(const Mode& mode);
// True when the setting makes the mode fail to be created.
bool modeFails(const Mode& mode);

}  // namespace platform::mgl
