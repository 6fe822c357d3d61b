// Parsing of the screen and DIVE machine settings.
#include "screen_settings.h"

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "internal/pixel_formats.h"

namespace platform {
namespace {

// Bounding the sides keeps the 32-bit row size in parseScreen from wrapping: 16384 pixels of 4
// bytes make 65536 bytes.
inline constexpr uint32_t kMaxSide = 16384;
// The side limit alone is not enough, since 16384x16384 at 4 bytes a pixel would take 1 GiB.
inline constexpr uint64_t kMaxSurfaceBytes = 256u << 20;

// The result is false in every case, so a parser can report and leave in one return statement.
// With a null error the message is dropped.
bool fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// A plain decimal number with no sign, blanks or trailing characters.
bool parseNumber(std::string_view text, uint32_t& out) {
    // Nine digits reach at most 999999999, which fits in 32 bits, so the sum below cannot wrap.
    // Leading zeros count towards the nine.
    if (text.empty() || text.size() > 9) return false;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    out = value;
    return true;
}

// A four-character code, upper-cased, that some blit path handles.
bool parseFourcc(std::string_view text, FOURCC& out) {
    if (text.size() != 4) return false;
    char c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    FOURCC code = mmioFOURCC(c[0], c[1], c[2], c[3]);
    // Zero bits means the code is not accepted as a screen format; out then keeps its old value.
    if (!formatBits(code)) return false;
    out = code;
    return true;
}

// The result is a view into the caller's characters, so it must not outlive them. The casts matter
// because isspace is undefined for negative char values.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Empty parts are kept: "a,,b" gives three, and empty text gives one empty part. The result
// therefore has at least one element, and fields[0] in parseScreen exists once the count is
// checked.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// Only a is lowered, so b must already be in lower case.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

}  // namespace

// The fields of out are written together after the last check, so a refused value leaves the
// defaults whole.
bool parseScreen(const char* value, ScreenSettings& out, std::string* error) {
    if (!value) return true;
    const std::string what = std::string("PLATFORM_SCREEN=\"") + value + "\": ";
    auto fields = split(trim(value), ':');
    if (fields.size() < 2 || fields.size() > 3)
        return fail(error, what + "expected WIDTHxHEIGHT:FOURCC or WIDTHxHEIGHT:FOURCC:PITCH");
    // The first x divides the size; in "640x480x2" the height text becomes "480x2", which
    // parseNumber refuses.
    size_t x = fields[0].find_first_of("xX");
    uint32_t width = 0, height = 0;
    if (x == std::string_view::npos || !parseNumber(fields[0].substr(0, x), width) ||
        !parseNumber(fields[0].substr(x + 1), height))
        return fail(error, what + "the size must be WIDTHxHEIGHT in pixels");
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return fail(error, what + "width and height must be 1 to " + std::to_string(kMaxSide));
    FOURCC fourcc = 0;
    if (!parseFourcc(fields[1], fourcc))
        return fail(error, what + "the format must be one of LUT8, R565, RGB3, BGR3, RGB4, BGR4");
    const uint32_t rowBytes = width * (formatBits(fourcc) / 8);
    // For example, 101 pixels of BGR3 need 303 bytes, and (303 + 3) / 4 * 4 gives a pitch of 304.
    uint32_t pitch = (rowBytes + 3) / 4 * 4;  // rows start on 32-bit boundaries by default
    if (fields.size() == 3) {
        if (!parseNumber(fields[2], pitch))
            return fail(error, what + "the pitch must be a number of bytes");
        if (pitch < rowBytes)
            return fail(error, what + "the pitch is shorter than a row (" +
                                   std::to_string(rowBytes) + " bytes)");
        if (pitch % 4) return fail(error, what + "the pitch must be a multiple of 4 bytes");
    }
    // A given pitch has no upper limit of its own, so this check bounds it too. The product needs
    // 64 bits: a nine-digit pitch times the height can exceed 32.
    if (static_cast<uint64_t>(pitch) * height > kMaxSurfaceBytes)
        return fail(error, what + "the surface would be larger than 256 MiB");
    out.width = width;
    out.height = height;
    out.pitchBytes = pitch;
    out.fourcc = fourcc;
    return true;
}

bool parseScreenAccess(const char* value, ScreenSettings& out, std::string* error) {
    if (!value) return true;
    std::string_view text = trim(value);
    if (equalsIgnoringCase(text, "direct")) {
        out.access = ScreenAccess::Direct;
    } else if (equalsIgnoringCase(text, "banked")) {
        out.access = ScreenAccess::Banked;
    } else if (equalsIgnoringCase(text, "none")) {
        out.access = ScreenAccess::None;
    } else {
        return fail(error, std::string("PLATFORM_SCREEN_ACCESS=\"") + value +
                               "\": expected direct, banked or none");
    }
    return true;
}

bool parseDiveInputs(const char* value, ScreenSettings& out, std::string* error) {
    if (!value) return true;
    // An empty list is allowed: DIVE's blitter then takes no format at all.
    FOURCC codes[kMaxDiveInputs];
    uint32_t count = 0;
    std::string_view text = trim(value);
    // Without this test, split would yield one empty part and parseFourcc would refuse it.
    if (!text.empty()) {
        for (std::string_view part : split(text, ',')) {
            FOURCC code = 0;
            if (!parseFourcc(trim(part), code))
                return fail(error, std::string("PLATFORM_DIVE_INPUTS=\"") + value + "\": \"" +
                                       std::string(trim(part)) +
                                       "\" is not one of LUT8, R565, RGB3, BGR3, RGB4, BGR4");
            // Dropping repeats keeps codes within its bounds however long the list is. "bgr4,
            // LUT8,BGR4" gives BGR4, LUT8 and a count of 2.
            bool seen = false;
            for (uint32_t i = 0; i < count; ++i) seen = seen || codes[i] == code;
            if (!seen) codes[count++] = code;  // six known codes always fit
        }
    }
    out.diveInputCount = count;
    // Entries from count onwards keep their earlier values, so readers must stop at
    // diveInputCount.
    for (uint32_t i = 0; i < count; ++i) out.diveInputs[i] = codes[i];
    return true;
}

std::optional<ScreenSettings> screenSettingsFromEnvironment(std::string* error) {
    ScreenSettings settings;
    // The first refused variable ends the chain, so the message names that one alone even if later
    // ones are bad too.
    if (!parseScreen(std::getenv("PLATFORM_SCREEN"), settings, error) ||
        !parseScreenAccess(std::getenv("PLATFORM_SCREEN_ACCESS"), settings, error) ||
        !parseDiveInputs(std::getenv("PLATFORM_DIVE_INPUTS"), settings, error))
        return std::nullopt;
    return settings;
}

}  // namespace platform
