// The 8-bit desktop's palette: the system palette holds every colour PM paints with and a
// colour cube, each colour once; the nearest-entry search and its 5:5:5 table agree with a
// plain search; the palette the screen shows starts as the system palette, and a change marks
// the whole screen changed, a repeat nothing.
#include "internal/screen_palette.h"

#include <gtest/gtest.h>
#include <platform/nearest_colour.h>
#include <testing/own_machine.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "internal/pm_colours.h"
#include "internal/screen_changes.h"

namespace {

// Checks the palette code against a brute-force search and against the union of screen changes.
// Setting up this constant gives the program a machine of its own with a 64x48 LUT8 screen. The
// search tests work on plain arrays of 256 colours, while the last test changes the palette that
// the screen shows. That test empties the union of changes first, so each later take tells what
// one call marked, and it ends by showing the system palette again.
const std::string kMachine =
    testing_support::useOwnMachine("screen-palette-test", testing_support::MachineOptions().set(
                                                              "PLATFORM_SCREEN", "64x48:LUT8"))
        .machine;

// The first entry with the least sum of squared differences to (r, g, b).
int plainSearch(const uint32_t (&palette)[256], int r, int g, int b) {
    // The -1 stands for no entry yet, so entry 0 is accepted whatever its distance and no largest
    // value is needed to start from.
    int best = -1;
    long bestDistance = 0;
    for (int i = 0; i < 256; ++i) {
        const long dr = r - static_cast<int>(palette[i] >> 16 & 0xFF);
        const long dg = g - static_cast<int>(palette[i] >> 8 & 0xFF);
        const long db = b - static_cast<int>(palette[i] & 0xFF);
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the first of equally near entries, which is the rule the
        // platform's search is held to.
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

TEST(SystemPalette, PmColoursFirstThenTheCubeEveryColourOnce) {
    const auto& palette = platform::systemPalette();
    const std::set<uint32_t> distinct(std::begin(palette), std::end(palette));
    EXPECT_EQ(distinct.size(), 256u);
    for (const uint32_t colour : distinct) EXPECT_EQ(colour >> 24, 0u);
    // The set drops repeats, so its size is the number of distinct PM colours. As all 256 palette
    // entries differ, finding that many leading entries in the set means that each PM colour
    // stands there once.
    std::set<uint32_t> pm(std::begin(platform::pm::kPmColours), std::end(platform::pm::kPmColours));
    for (size_t i = 0; i < pm.size(); ++i)
        EXPECT_TRUE(pm.count(palette[i])) << "entry " << i << " is not one of PM's colours";
    // Six levels a channel, 0 to 255 in steps of 51, make 216 colours; r=5, g=0, b=1 is 0xFF0033.
    // A cube colour may also be one of PM's, so only its presence is checked, not its place.
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t b = 0; b < 6; ++b)
                EXPECT_TRUE(distinct.count((r * 51) << 16 | (g * 51) << 8 | b * 51));
    // Every colour PM paints is shown as itself.
    for (const uint32_t colour : pm)
        EXPECT_EQ(palette[platform::nearestEntry(palette, colour)], colour) << std::hex << colour;
}

TEST(NearestColour, SearchAndTableAgreeWithAPlainSearch) {
    uint32_t random[256];
    // A fixed seed gives the same colours in every run, so a failure can be repeated.
    std::mt19937 generator(7);
    for (uint32_t& colour : random) colour = generator() & 0xFFFFFF;
    uint32_t ties[256];  // four colours, each 64 times: the first of each must win
    for (int i = 0; i < 256; ++i) ties[i] = (i % 4) * 0x3F3F3F;
    const uint32_t(*palettes[])[256] = {&platform::systemPalette(), &random, &ties};
    for (const auto* palette : palettes) {
        static uint8_t table[platform::kColourCells];
        platform::fillNearestTable(*palette, table);
        for (uint32_t cell = 0; cell < platform::kColourCells; ++cell) {
            // Widens 5 bits to 8 by repeating the top three bits below: 31 becomes 248 | 7 = 255,
            // 16 becomes 128 | 4 = 132, and 0 stays 0.
            auto level = [](uint32_t c5) { return static_cast<int>(c5 << 3 | c5 >> 2); };
            const int r = level(cell >> 10), g = level(cell >> 5 & 31), b = level(cell & 31);
            ASSERT_EQ(table[cell], plainSearch(*palette, r, g, b)) << "cell " << cell;
        }
        for (int k = 0; k < 5000; ++k) {
            const uint32_t colour = generator() & 0xFFFFFF;
            ASSERT_EQ(platform::nearestEntry(*palette, colour),
                      plainSearch(*palette, colour >> 16, colour >> 8 & 0xFF, colour & 0xFF));
            // The cell keeps the top five bits of each channel: 0xFF8000 gives 31, 16 and 0, which
            // is 31 << 10 | 16 << 5 = 32256.
            ASSERT_EQ(platform::colourCell(colour),
                      (colour >> 19) << 10 | (colour >> 11 & 31) << 5 | (colour >> 3 & 31));
        }
    }
}

TEST(ScreenPalette, StartsAsTheSystemPaletteAndChangesMarkTheScreen) {
    uint32_t shown[256];
    platform::screenPalette(shown);
    EXPECT_TRUE(
        std::equal(std::begin(shown), std::end(shown), std::begin(platform::systemPalette())));

    uint32_t other[256];
    // The multiplier is odd, so all 256 products still differ after the cut to 24 bits. Entry 200
    // is 0xC99258, with carries from blue and green.
    for (int i = 0; i < 256; ++i) other[i] = static_cast<uint32_t>(i) * 0x010203u & 0xFFFFFF;
    platform::takeScreenChanges();
    platform::showScreenPalette(other);
    EXPECT_EQ(platform::takeScreenChanges(), platform::kWholeScreen);
    platform::screenPalette(shown);
    EXPECT_TRUE(std::equal(std::begin(shown), std::end(shown), std::begin(other)));

    platform::showScreenPalette(other);
    EXPECT_TRUE(platform::takeScreenChanges().empty()) << "the same colours again change nothing";

    // Flips a single bit of green in one entry, from 0xC99258 to 0xC99358, the least a change can
    // be.
    other[200] ^= 0x000100;
    platform::showScreenPalette(other);
    EXPECT_EQ(platform::takeScreenChanges(), platform::kWholeScreen) << "one entry is a change";

    platform::showScreenPalette(platform::systemPalette());
    platform::screenPalette(shown);
    EXPECT_TRUE(
        std::equal(std::begin(shown), std::end(shown), std::begin(platform::systemPalette())));
}

}  // namespace
