// The screen and DIVE machine settings: accepted values, defaults and clear refusals.
#include "../screen_settings.h"

#include <gtest/gtest.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "internal/pixel_formats.h"

namespace {

using platform::ScreenAccess;
using platform::ScreenSettings;

// Feeds text to the parsers of the screen and DIVE settings and compares the resulting fields or
// the refusal message. Each row starts from a fresh ScreenSettings, so no row depends on the one
// before. Refusals are matched by the variable's name and a fragment of the reason, which leaves
// the rest of the wording free. The last test goes through the process environment, which the
// whole program shares, so it unsets what it sets.
const std::string kMachineSet = testing_support::useOwnMachine("screen-settings-test");

TEST(ScreenSetting, AcceptedValues) {
    struct Row {
        const char* value;
        uint32_t width, height, pitch;
        FOURCC fourcc;
    };
    // Without a fourth field the pitch is the row's bytes rounded up to a multiple of 4: 17 pixels
    // of one byte give 20, and 640 of two bytes give 1280. A fourth field replaces that value, as
    // 2432 does for a row of 2403 bytes. Letter case and blanks around the value do not matter.
    const Row rows[] = {
        {"1024x768:BGR4", 1024, 768, 4096, FOURCC_BGR4},
        {"640X480:r565", 640, 480, 1280, FOURCC_R565},
        {" 801x600:RGB3 ", 801, 600, 2404, FOURCC_RGB3},  // 2403 bytes, rounded up to 32 bits
        {"801x600:BGR3:2432", 801, 600, 2432, FOURCC_BGR3},
        {"17x3:LUT8", 17, 3, 20, FOURCC_LUT8},
        {"320x200:RGB4:1280", 320, 200, 1280, FOURCC_RGB4},
        {"16384x1:LUT8", 16384, 1, 16384, FOURCC_LUT8},
    };
    for (const Row& r : rows) {
        ScreenSettings s;
        std::string error;
        ASSERT_TRUE(platform::parseScreen(r.value, s, &error)) << r.value << ": " << error;
        EXPECT_EQ(s.width, r.width) << r.value;
        EXPECT_EQ(s.height, r.height) << r.value;
        EXPECT_EQ(s.pitchBytes, r.pitch) << r.value;
        EXPECT_EQ(s.fourcc, r.fourcc) << r.value;
    }
}

TEST(ScreenSetting, RefusedValuesSayWhy) {
    struct Row {
        const char* value;
        const char* reason;  // a part of the message
    };
    // Several rows sit just past a limit. A pitch of 2559 is one byte short of 640 * 4 = 2560;
    // 1922 is long enough for 640 * 3 = 1920 but not a multiple of 4; 16384 * 16384 * 4 bytes is 1
    // GiB. The text 0x768 is read as a width of zero, not as a hexadecimal number.
    const Row rows[] = {
        {"", "expected WIDTHxHEIGHT:FOURCC"},
        {"1024x768", "expected WIDTHxHEIGHT:FOURCC"},
        {"1024x768:BGR4:4096:1", "expected WIDTHxHEIGHT:FOURCC"},
        {"1024*768:BGR4", "WIDTHxHEIGHT"},
        {"-1x768:BGR4", "WIDTHxHEIGHT"},
        {"0x768:BGR4", "1 to 16384"},
        {"16385x2:LUT8", "1 to 16384"},
        {"640x480:R555", "one of LUT8"},
        {"640x480:BGR", "one of LUT8"},
        {"640x480:BGR4:2559", "shorter than a row"},
        {"640x480:RGB3:1922", "multiple of 4"},
        {"640x480:BGR4:abc", "number of bytes"},
        {"16384x16384:BGR4", "256 MiB"},
    };
    for (const Row& r : rows) {
        ScreenSettings s;
        const ScreenSettings before = s;
        std::string error;
        EXPECT_FALSE(platform::parseScreen(r.value, s, &error)) << r.value;
        EXPECT_NE(error.find("PLATFORM_SCREEN"), std::string::npos) << error;
        EXPECT_NE(error.find(r.reason), std::string::npos) << r.value << " gave: " << error;
        EXPECT_EQ(s.width, before.width) << "a refused value must change nothing";
    }
}

TEST(ScreenAccessSetting, ValuesAndRefusal) {
    const std::pair<const char*, ScreenAccess> rows[] = {{"direct", ScreenAccess::Direct},
                                                         {"BANKED", ScreenAccess::Banked},
                                                         {" none", ScreenAccess::None}};
    for (const auto& [value, access] : rows) {
        ScreenSettings s;
        // Starts from a value other than the expected one, so a parser that accepts the text but
        // stores nothing fails the row.
        s.access = access == ScreenAccess::Direct ? ScreenAccess::None : ScreenAccess::Direct;
        // Passing null for the message also checks that a caller need not ask for one.
        ASSERT_TRUE(platform::parseScreenAccess(value, s, nullptr)) << value;
        EXPECT_EQ(s.access, access) << value;
    }
    ScreenSettings s;
    std::string error;
    EXPECT_FALSE(platform::parseScreenAccess("linear", s, &error));
    EXPECT_NE(error.find("direct, banked or none"), std::string::npos) << error;
}

TEST(DiveInputsSetting, ListsAndRefusals) {
    struct Row {
        const char* value;
        std::vector<FOURCC> expected;
    };
    const Row rows[] = {
        {"LUT8,R565,BGR3,BGR4", {FOURCC_LUT8, FOURCC_R565, FOURCC_BGR3, FOURCC_BGR4}},
        {"rgb4", {FOURCC_RGB4}},
        {" BGR4 , RGB3,BGR4", {FOURCC_BGR4, FOURCC_RGB3}},  // repeats count once
        {"", {}},                                           // DIVE converts nothing
    };
    for (const Row& r : rows) {
        ScreenSettings s;
        ASSERT_TRUE(platform::parseDiveInputs(r.value, s, nullptr)) << r.value;
        // The count must match before the entries are compared, or the loop would look at entries
        // the parser never filled.
        ASSERT_EQ(s.diveInputCount, r.expected.size()) << r.value;
        for (size_t i = 0; i < r.expected.size(); ++i)
            EXPECT_EQ(s.diveInputs[i], r.expected[i]) << r.value << " entry " << i;
    }
    // An unknown format, an empty entry between commas and a wrong separator. An empty entry is
    // refused although a wholly empty list is accepted above.
    for (const char* bad : {"LUT8,R555", "BGR4,,RGB4", "LUT8;R565"}) {
        ScreenSettings s;
        std::string error;
        EXPECT_FALSE(platform::parseDiveInputs(bad, s, &error)) << bad;
        EXPECT_NE(error.find("PLATFORM_DIVE_INPUTS"), std::string::npos) << error;
        EXPECT_EQ(s.diveInputCount, ScreenSettings{}.diveInputCount) << bad;
    }
}

TEST(ScreenSettingsFromEnvironment, UnsetMeansDefaultsAndAnyBadValueFails) {
    // The variables may be set in the shell that starts the tests, so they are removed before the
    // defaults are looked at.
    unsetenv("PLATFORM_SCREEN");
    unsetenv("PLATFORM_SCREEN_ACCESS");
    unsetenv("PLATFORM_DIVE_INPUTS");
    auto defaults = platform::screenSettingsFromEnvironment(nullptr);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(platform::fourccText(defaults->fourcc), "BGR4");
    EXPECT_EQ(defaults->width, 1024u);
    EXPECT_EQ(defaults->height, 768u);
    EXPECT_EQ(defaults->access, ScreenAccess::Direct);
    ASSERT_EQ(defaults->diveInputCount, 4u);
    EXPECT_EQ(platform::fourccText(defaults->diveInputs[2]), "BGR3");

    // One variable is bad at a time while the other two are unset, so the error has to name
    // exactly that one.
    for (const char* variable :
         {"PLATFORM_SCREEN", "PLATFORM_SCREEN_ACCESS", "PLATFORM_DIVE_INPUTS"}) {
        setenv(variable, "nonsense", 1);
        std::string error;
        EXPECT_FALSE(platform::screenSettingsFromEnvironment(&error)) << variable;
        EXPECT_NE(error.find(variable), std::string::npos) << error;
        // Without this the next round would still meet the bad value of this one, and its error
        // could name the wrong variable.
        unsetenv(variable);
    }
}

}  // namespace
