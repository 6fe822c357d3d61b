// Fuzz target for the profile reader: any text is either rejected or read into contents that
// write back and read again to exactly the same contents. Names survive escaping.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../profile_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    prf::Contents contents;
    prf::FormatError error;
    if (prf::parseProfile(text, contents, error)) {
        const std::string written = prf::formatProfile(contents);
        prf::Contents again;
        if (!prf::parseProfile(written, again, error) || again != contents) __builtin_trap();
        if (prf::formatProfile(again) != written) __builtin_trap();
    } else if (error.reason.empty()) {
        __builtin_trap();
    }
    std::string name;
    if (!text.empty() && text.find('\0') == std::string::npos) {
        if (!prf::unescapeName(prf::escapeName(text), name) || name != text) __builtin_trap();
    }
    return 0;
}
