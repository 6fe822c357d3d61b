// The text form of a profile.
//
//   # comment lines and blank lines anywhere
//   PROFILE 1
//   [application]
//   key = 1e 02 00 1e 01 1e
//   END
//
// Lines may end in CR LF and may be indented. Several "[application]" sections may share a name
// (a person may have split one); a key may appear only once per application.
#include "profile_format.h"

namespace prf {
namespace {

constexpr std::string_view kHeader = "PROFILE 1";
constexpr std::string_view kEnd = "END";
// Output uses lower case; hexDigit accepts both cases on input.
constexpr char kHex[] = "0123456789abcdef";

// Strips spaces and tabs only. The carriage return of a CR LF ending is removed separately by
// parseProfile before this is called.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Gives -1 for a character that is not a hex digit; callers must test for it before they shift and
// combine the digits.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The first '=' ends a key, '[' and '#' at the start of a line change its kind, and '%' starts an
// escape. Spaces matter only at the edges, where trim would remove them. Bytes from 0x80 up pass
// unchanged, so UTF-8 names stay readable.
bool mustEscape(unsigned char c, bool atEdge) {
    if (c < 0x20 || c == 0x7F) return true;
    if (c == '%' || c == '=' || c == '[' || c == ']' || c == '#') return true;
    return atEdge && c == ' ';
}

// The two digits of a byte must touch, while gaps between bytes are optional: "1E02 ff" gives 1e
// 02 ff. In "0 1" the space is taken as the second digit and refused. Empty text is a valid empty
// value.
bool parseValue(std::string_view text, Value& value, std::string& reason) {
    value.clear();
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        // A lone last character has no partner: "012" yields 01 and then stops here at the '2'.
        if (i + 1 >= text.size()) {
            reason = "odd number of hex digits in value";
            return false;
        }
        int high = hexDigit(c), low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            reason = "value is not hex bytes";
            return false;
        }
        value.push_back(static_cast<uint8_t>(high << 4 | low));
        i += 2;
    }
    return true;
}

}  // namespace

// " a=b " becomes "%20a%3db%20". An empty name gives empty text, which unescapeName refuses.
std::string escapeName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (mustEscape(c, i == 0 || i + 1 == name.size())) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Accepts escapes for any byte but NUL, not just those escapeName writes. On failure name may hold
// a partly decoded result.
bool unescapeName(std::string_view text, std::string& name) {
    name.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            name += text[i];
            continue;
        }
        // Two characters must follow the '%': for "%4" at i = 0 the test is 2 >= 2 and fails the
        // name, while "%20" passes with 2 >= 3 false.
        if (i + 2 >= text.size()) return false;
        int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
        name += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return !name.empty();
}

// Goes line by line through three stages: before the header, between header and END, and after
// END. On failure contents may hold the entries read so far.
bool parseProfile(std::string_view text, Contents& contents, FormatError& error) {
    contents.clear();
    // Only a text of nothing but white space is an empty profile (a file just created by hand);
    // anything else must have the header and the END line, so a cut anywhere is noticed, even
    // inside the leading comment.
    bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
    bool headerSeen = false, endSeen = false;
    Section* section = nullptr;
    size_t lineNumber = 0;
    auto fail = [&](std::string reason) {
        error.line = lineNumber;
        error.reason = std::move(reason);
        return false;
    };
    while (!text.empty()) {
        ++lineNumber;
        size_t newline = text.find('\n');
        std::string_view raw = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // Removed before trim, which would otherwise stop at the carriage return and leave it in
        // the line.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string_view line = trim(raw);
        // Tested before the stage checks, so comments and blank lines are allowed before the
        // header and after END too.
        if (line.empty() || line.front() == '#') continue;
        if (line.find('\0') != std::string_view::npos) return fail("NUL byte in line");
        if (endSeen) return fail("text after the END line");
        if (!headerSeen) {
            if (line != kHeader) return fail("not a profile file (no \"PROFILE 1\" line)");
            headerSeen = true;
            continue;
        }
        // Only the bare word ends the profile; a key of that name is followed by '=' and does not
        // match.
        if (line == kEnd) {
            endSeen = true;
            continue;
        }
        std::string name;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 2) return fail("section line without ']'");
            // The text between the brackets is not trimmed, so "[ A ]" names an application with a
            // space at each end.
            if (!unescapeName(line.substr(1, line.size() - 2), name)) {
                return fail("bad application name");
            }
            // Finds or creates the entry, which merges sections of the same name. Pointers to map
            // elements stay valid as others are added.
            section = &contents[name];
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) return fail("expected \"key = value\"");
        if (!section) return fail("key before the first [application] line");
        if (!unescapeName(trim(line.substr(0, equals)), name)) return fail("bad key name");
        Value value;
        std::string reason;
        if (!parseValue(line.substr(equals + 1), value, reason)) return fail(reason);
        // emplace does not overwrite, so a repeated key is caught even when it stands in another
        // section of the same application.
        if (!section->emplace(std::move(name), std::move(value)).second) {
            return fail("key appears twice in one application");
        }
    }
    ++lineNumber;
    if (!blank && !headerSeen) return fail("not a profile file (no \"PROFILE 1\" line)");
    if (!blank && !endSeen) return fail("truncated: no END line");
    // Done after the last line, because an application left empty by one section may get its keys
    // from a later one. Keys with empty values are kept.
    std::erase_if(contents, [](const auto& entry) { return entry.second.empty(); });
    // Clears what an earlier failed call may have left in error.
    error = {};
    return true;
}

// The maps are sorted, so equal contents give the same text whatever order they were filled in.
std::string formatProfile(const Contents& contents) {
    std::string out =
        "# Profile: [application] sections, \"key = value\" lines, each value in hex bytes.\n";
    out += kHeader;
    out += '\n';
    for (const auto& [application, keys] : contents) {
        // parseProfile drops applications without keys, so they are not written either.
        if (keys.empty()) continue;
        out += '[' + escapeName(application) + "]\n";
        for (const auto& [key, value] : keys) {
            out += escapeName(key);
            // No space follows the '=', because each byte brings its own; an empty value ends the
            // line as "key =".
            out += " =";
            for (uint8_t byte : value) {
                out += ' ';
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            }
            out += '\n';
        }
    }
    out += kEnd;
    out += '\n';
    return out;
}

}  // namespace prf
