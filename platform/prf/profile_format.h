// The text form of a profile: parsing and writing, with no file access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace prf {

using Value = std::vector<uint8_t>;
using Section = std::map<std::string, Value>;
using Contents = std::map<std::string, Section>;

struct FormatError {
    size_t line = 0;  // 1-based; 0 for the file as a whole
    std::string reason;
};

// Reads a profile text. A text of only white space is an empty profile. On damage returns
// false and says where; contents is then not to be used.
bool parseProfile(std::string_view text, Contents& contents, FormatError& error);
// Writes the text form; parseProfile gives back exactly the same contents.
std::string formatProfile(const Contents& contents);

// Names are written with %XX for the bytes that would change the meaning of a line.
std::string escapeName(std::string_view name);
bool unescapeName(std::string_view text, std::string& name);

}  // namespace prf
