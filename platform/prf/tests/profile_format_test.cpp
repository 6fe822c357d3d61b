// The text form of profiles: round trips, accepted spellings, and damage found with its line.
#include "../profile_format.h"

#include <gtest/gtest.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

const std::string machineChosen = testing_support::useOwnMachine("prf-format");

// Every byte value once, so that all pairs of hex digits are written and read back.
prf::Value allBytes() {
    prf::Value value;
    for (int i = 0; i < 256; ++i) value.push_back(static_cast<uint8_t>(i));
    return value;
}

// Names chosen to collide with the format: spaces at the edges, '=', brackets, '#', a literal
// "%20", tabs and line breaks. One key has an empty value, and one name has UTF-8 bytes that are
// to stay unescaped.
prf::Contents sample() {
    return {
        {"Keyboard settings", {{"Customizations", {0x1e, 0x02, 0x00, 0x1e, 0x01, 0x1e}}}},
        {"Binary", {{"every byte", allBytes()}, {"empty", {}}}},
        {"a=b [x] %20 #not a comment", {{" leading", {1}}, {"trailing ", {2}}, {"=", {3}}}},
        {"tab\there\r\nnewline", {{"caf\xc3\xa9", {4}}, {"\x7f\x01", {5}}}},
    };
}

// Comparing the whole maps also catches extra or merged names, not just lost values.
TEST(ProfileFormat, RoundTripKeepsEveryNameAndByte) {
    const prf::Contents contents = sample();
    const std::string text = prf::formatProfile(contents);
    prf::Contents back;
    prf::FormatError error;
    ASSERT_TRUE(prf::parseProfile(text, back, error)) << error.line << ": " << error.reason;
    EXPECT_EQ(back, contents);
}

TEST(ProfileFormat, TextIsReadable) {
    const std::string text = prf::formatProfile(sample());
    EXPECT_NE(text.find("[Keyboard settings]\nCustomizations = 1e 02 00 1e 01 1e\n"),
              std::string::npos)
        << text;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Control characters from the sample may appear only as escapes, with the line feed as the
        // one exception. Bytes from 0x80 up are allowed, as in the UTF-8 key.
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F)) << int(byte);
    }
}

TEST(ProfileFormat, EveryTruncationIsNoticed) {
    const std::string text = prf::formatProfile(sample());
    // Only the final line break may go missing without changing anything.
    for (size_t length = 0; length + 1 < text.size(); ++length) {
        prf::Contents back;
        prf::FormatError error;
        bool parsed = prf::parseProfile(text.substr(0, length), back, error);
        // Only the empty text is an empty profile; a cut inside the comment is damage too.
        EXPECT_EQ(parsed, length == 0) << "prefix of " << length << " bytes";
    }
    prf::Contents back;
    prf::FormatError error;
    EXPECT_TRUE(prf::parseProfile(text.substr(0, text.size() - 1), back, error));
}

// The name also becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct Accepted {
    const char* name;
    const char* text;
    prf::Contents contents;
};

// Cases print as their names in failure messages.
void PrintTo(const Accepted& c, std::ostream* out) {
    *out << c.name;
}

class ProfileAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(ProfileAccepted, Parses) {
    prf::Contents back;
    prf::FormatError error;
    ASSERT_TRUE(prf::parseProfile(GetParam().text, back, error))
        << error.line << ": " << error.reason;
    // The expected contents are compared as a whole, so dropped sections must be absent too.
    EXPECT_EQ(back, GetParam().contents);
}

// "1E02 ff" with a tab and a space behind it must give the bytes 1e 02 ff. The split section
// merges x and z under A, and its text ends without a line break after END. "%5bx%5d" decodes to
// "[x]".
INSTANTIATE_TEST_SUITE_P(
    Spellings, ProfileAccepted,
    ::testing::Values(Accepted{"Empty", "", {}}, Accepted{"WhiteSpace", " \r\n\t\n", {}},
                      Accepted{"HeaderAndEnd", "PROFILE 1\nEND\n", {}},
                      Accepted{"CrLfIndentUpperHexGrouped",
                               "\r\n  PROFILE 1\r\n [A]\r\n\tk =   1E02 ff\t \r\n END\r\n",
                               {{"A", {{"k", {0x1e, 0x02, 0xff}}}}}},
                      Accepted{"SplitSection",
                               "PROFILE 1\n[A]\nx = 01\n[B]\ny = 02\n[A]\nz =\n# done\nEND",
                               {{"A", {{"x", {1}}, {"z", {}}}}, {"B", {{"y", {2}}}}}},
                      Accepted{"EmptySectionDropped",
                               "PROFILE 1\n[A]\n[B]\nk = 00\nEND\n",
                               {{"B", {{"k", {0}}}}}},
                      Accepted{"EscapedNames",
                               "PROFILE 1\n[%5bx%5d]\n%20a%3db%25 = 07\nEND\n",
                               {{"[x]", {{" a=b%", {7}}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// text is a std::string, not a pointer, so that a case can contain a zero byte. line is the
// 1-based number that parseProfile must report.
struct Damaged {
    const char* name;
    std::string text;
    size_t line;
};

// Cases print as their names in failure messages.
void PrintTo(const Damaged& c, std::ostream* out) {
    *out << c.name;
}

class ProfileDamaged : public ::testing::TestWithParam<Damaged> {};

// The wording of the reason is left open; only its presence and the line are checked.
TEST_P(ProfileDamaged, ReportsTheLine) {
    prf::Contents back;
    prf::FormatError error;
    EXPECT_FALSE(prf::parseProfile(GetParam().text, back, error));
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_FALSE(error.reason.empty());
}

// Missing header or END lines count one past the end: NoEnd has three lines and reports 4.
// CutInValue reports 3, because the odd digit is found before the end is reached. In NulByte the
// length 22 is given explicitly, as the literal would otherwise stop at its zero byte; it covers
// three full lines, and the zero byte is met in the third. DuplicateKey reports the second k, in
// the reopened section.
INSTANTIATE_TEST_SUITE_P(
    Faults, ProfileDamaged,
    ::testing::Values(Damaged{"NoHeader", "[A]\nk = 00\nEND\n", 1},
                      Damaged{"OnlyComment", "# cut short", 2},
                      Damaged{"OtherVersion", "# c\nPROFILE 2\nEND\n", 2},
                      Damaged{"Garbage", "\x89PNG\r\n\x1a\n\x00\x00", 1},
                      Damaged{"NoEnd", "PROFILE 1\n[A]\nk = 00\n", 4},
                      Damaged{"CutInValue", "PROFILE 1\n[A]\nk = 00 1", 3},
                      Damaged{"TextAfterEnd", "PROFILE 1\nEND\n[A]\n", 3},
                      Damaged{"NotHex", "PROFILE 1\n[A]\nk = zz\nEND\n", 3},
                      Damaged{"OddDigits", "PROFILE 1\n[A]\nk = 012\nEND\n", 3},
                      Damaged{"SplitByte", "PROFILE 1\n[A]\nk = 0 1\nEND\n", 3},
                      Damaged{"KeyBeforeSection", "PROFILE 1\nk = 00\nEND\n", 2},
                      Damaged{"NoEquals", "PROFILE 1\n[A]\nk 00\nEND\n", 3},
                      Damaged{"SectionUnclosed", "PROFILE 1\n[A\nEND\n", 2},
                      Damaged{"EmptySectionName", "PROFILE 1\n[]\nEND\n", 2},
                      Damaged{"EmptyKeyName", "PROFILE 1\n[A]\n = 00\nEND\n", 3},
                      Damaged{"BadEscape", "PROFILE 1\n[A]\nk%4 = 00\nEND\n", 3},
                      Damaged{"EscapedNul", "PROFILE 1\n[A%00]\nEND\n", 2},
                      Damaged{"NulByte", std::string("PROFILE 1\n[A]\nk\0 = 00\nEND\n", 22), 3},
                      Damaged{"DuplicateKey", "PROFILE 1\n[A]\nk = 00\n[A]\nk = 01\nEND\n", 5}),
    [](const auto& info) { return std::string(info.param.name); });

// A space inside a name stays as it is, while one at either edge becomes "%20". Escapes use
// lower-case digits.
TEST(ProfileNames, EscapeOnlyWhatChangesMeaning) {
    EXPECT_EQ(prf::escapeName("Keyboard settings"), "Keyboard settings");
    EXPECT_EQ(prf::escapeName(" a=b "), "%20a%3db%20");
    EXPECT_EQ(prf::escapeName("[#%]"), "%5b%23%25%5d");
    std::string name;
    // In turn: an empty name, no digits after '%', only one digit, a character that is not hex,
    // and an escaped zero byte.
    for (const char* bad : {"", "%", "%4", "%4g", "%00"}) {
        EXPECT_FALSE(prf::unescapeName(bad, name)) << bad;
    }
}

}  // namespace
