// The choice of the blit routine on screens set up through the machine settings: which frame
// formats go through DIVE's blitter, which through a direct blitter, and which find none. The
// same program runs once per screen (SESSION_TEST_SCREEN names it).
#include "window/blitter_choice.h"

#include <gtest/gtest.h>
#include <platform/dive.h>
#include <platform/fourcc.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "blitters/blitter_table.h"
#include "blitters/regions.h"
#include "state/client.h"

using namespace zentravo;

namespace {

// The outcome expected of setupBlitter: DIVE's own blitter, a row of the blitters table, or a
// failure.
enum class Path { Dive, Direct, None };

// One frame format to try, with the path it must take. The depth is given separately because
// setupBlitter's failure message prints it, even for a frame code of 0.
struct Choice {
    FOURCC frame;
    int32_t depth;
    Path path;
};

// A simulated screen: three strings that set the machine up, then the values reportDiveCaps must
// derive from them, then the formats to try on it.
struct Screen {
    std::string name;
    const char* setting;  // PLATFORM_SCREEN
    const char* access;   // PLATFORM_SCREEN_ACCESS
    const char* inputs;   // PLATFORM_DIVE_INPUTS
    FOURCC screenFourcc;
    ULONG bits, width, height;
    bool direct;
    std::vector<Choice> choices;
};

// The same frame format meets different ends as the settings change. FOURCC_R565 goes through DIVE
// on "dive", whose inputs list it; takes a direct blitter on "direct", where DIVE lacks it; and
// finds none on "banked", which has no direct access either.
const std::vector<Screen>& screens() {
    static const std::vector<Screen> all = {
        {"dive",
         "800x600:BGR4",
         "direct",
         "LUT8,R565,BGR3,BGR4",
         FOURCC_BGR4,
         32,
         800,
         600,
         true,
         {{FOURCC_BGR4, 32, Path::Dive},
          {FOURCC_LUT8, 8, Path::Dive},
          {FOURCC_R565, 16, Path::Dive},
          {FOURCC_RGB4, 32, Path::Direct},
          {FOURCC_RGB3, 24, Path::Direct},
          {FOURCC_R555, 15, Path::None},
          {FOURCC_BGR3, 24, Path::Dive},
          {FOURCC_LE12, 16, Path::None},
          {0, 8, Path::None}}},
        {"direct",
         "800x600:BGR4",
         "direct",
         "LUT8,BGR4",
         FOURCC_BGR4,
         32,
         800,
         600,
         true,
         {{FOURCC_R565, 16, Path::Direct},
          {FOURCC_LUT8, 8, Path::Dive},
          {FOURCC_R555, 15, Path::None},
          {FOURCC_RGB4, 32, Path::Direct}}},
        {"banked",
         "800x600:BGR4",
         "banked",
         "LUT8,BGR4",
         FOURCC_BGR4,
         32,
         800,
         600,
         false,
         {{FOURCC_R565, 16, Path::None},
          {FOURCC_BGR4, 32, Path::Dive},
          {FOURCC_RGB4, 32, Path::None}}},
        {"r565",
         "640x480:R565:1300",
         "direct",
         "LUT8",
         FOURCC_R565,
         16,
         640,
         480,
         true,
         {{FOURCC_R565, 16, Path::Direct},
          {FOURCC_LUT8, 8, Path::Dive},
          {FOURCC_BGR3, 24, Path::Direct}}},
    };
    return all;
}

// Without SESSION_TEST_SCREEN, or with a name that is not in the list, the run uses the first
// screen, "dive".
const Screen& thisScreen() {
    const char* name = std::getenv("SESSION_TEST_SCREEN");
    for (const Screen& s : screens())
        if (name && s.name == name) return s;
    return screens().front();
}

// Initialised at namespace scope so that the machine settings are in place before a test body
// runs. The screen list is a local static of screens(), so it is built on this first call,
// whatever the order of other initialisers.
const bool machineChosen = [] {
    const Screen& s = thisScreen();
    testing_support::useOwnMachine("blitter-choice", testing_support::MachineOptions()
                                                         .set("PLATFORM_SCREEN", s.setting)
                                                         .set("PLATFORM_SCREEN_ACCESS", s.access)
                                                         .set("PLATFORM_DIVE_INPUTS", s.inputs));
    return true;
}();

using platform::fourccText;

// Gives each test its own working directory and log. Inside the tests this name hides the
// library's BlitterChoice, which is why that one is written with zentravo:: in front.
class BlitterChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/blitter-choice-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The log is read back by a relative name, so the directory must change before the log is
        // opened.
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        ASSERT_TRUE(kvcLogOpen());
    }
    // The log is closed and removed first, since rmdir only takes an empty directory. The process
    // still stands in that directory afterwards; the next SetUp leaves it by an absolute path.
    void TearDown() override {
        kvcLogClose();
        std::remove((dir_ + "/kvc_debug.log").c_str());
        rmdir(dir_.c_str());
    }
    // Reads through a second handle while the log is still open, so it sees only what has already
    // reached the file.
    static std::string log() {
        std::ifstream in("kvc_debug.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string dir_;
};

// The first row that matches both formats, or nullptr; a row with srcBits 0 ends the table.
const BlitterEntry* rowFor(FOURCC frame, FOURCC screen) {
    for (const BlitterEntry* row = blitters; row->srcBits; ++row)
        if (row->srcFourcc == frame && row->dstFourcc == screen) return row;
    return nullptr;
}

TEST_F(BlitterChoice, CapabilitiesFillTheScreenFieldsAndTheLog) {
    const Screen& s = thisScreen();
    reportDiveCaps(0);
    EXPECT_EQ(mglclient.screenBits, s.bits);
    EXPECT_EQ(mglclient.screenHeight, s.height);
    EXPECT_EQ(mglclient.screenFourcc, s.screenFourcc);
    EXPECT_EQ(mglclient.directAccess, s.direct ? 1u : 0u);
    const char* pitchSetting = std::strrchr(s.setting, ':');
    // A second colon in the setting means an explicit pitch in bytes. "640x480:R565:1300" gives
    // 1300, while "800x600:BGR4" has one colon and gives 800 * 32 / 8 = 3200.
    const ULONG pitchBytes = std::string(s.setting).find(':') != std::string(s.setting).rfind(':')
                                 ? std::strtoul(pitchSetting + 1, nullptr, 10)
                                 : s.width * s.bits / 8;
    // screenPitch counts pixels, the line buffer bytes: 1300 bytes at 16 bits are 650 pixels,
    // wider than the 640 shown.
    EXPECT_EQ(mglclient.screenPitch, pitchBytes / (s.bits / 8));
    EXPECT_EQ(blitRegions.lineBufferBytes, pitchBytes);
    ASSERT_NE(blitRegions.lineBuffer, nullptr);

    // The setting separates formats with commas; the log puts a space after each, the last
    // included.
    std::string inputs = s.inputs;
    for (char& c : inputs)
        if (c == ',') c = ' ';
    const std::string text = log();
    // rfind from position 0 tests that the log begins with this text.
    EXPECT_EQ(text.rfind("Dive capabilities-\n=> Number of planes: 1\n", 0), 0u) << text;
    EXPECT_NE(text.find("=> Bits per pixel: " + std::to_string(s.bits) + "\n"), std::string::npos);
    EXPECT_NE(text.find("=> Color encoding: " + fourccText(s.screenFourcc) + "\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n=> Input formats: " + inputs +
                        " \n=> Output formats: " + fourccText(s.screenFourcc) + " \n"),
              std::string::npos)
        << text;
    // Exactly the rows whose frame format DIVE takes are marked.
    for (const BlitterEntry* row = blitters; row->srcBits; ++row) {
        const bool listed =
            std::string(s.inputs).find(fourccText(row->srcFourcc)) != std::string::npos;
        EXPECT_EQ(diveTakesFrameFormat(row->srcFourcc), listed) << fourccText(row->srcFourcc);
    }
}

TEST_F(BlitterChoice, EachFrameFormatTakesItsPath) {
    const Screen& s = thisScreen();
    // Capabilities come before setupBlitter, the order KVC_init uses too. The call is repeated
    // here so that this test can also run alone.
    reportDiveCaps(0);
    mglclient.frameDepth = 0;
    for (const Choice& c : s.choices) {
        SCOPED_TRACE(fourccText(c.frame) + " onto " + s.name);
        // Start from a chosen routine, so a failing choice has something to clear.
        mglclient.frameFourcc = s.screenFourcc;
        chooseBlitter(zentravo::BlitterChoice{zentravo::BlitterChoice::Path::dive, nullptr});
        mglclient.frameFourcc = c.frame;
        mglclient.frameDepth = c.depth;
        // Remembers the log's length, so that the comparisons below see only what setupBlitter
        // adds, and an extra line fails them.
        const size_t logged = log().size();
        const LONG rc = setupBlitter();
        const std::string line = log().substr(logged);
        // May be nullptr, and only the direct case needs a row: a format that DIVE takes must
        // leave blit null even if the table has a row for it.
        const BlitterEntry* row = rowFor(c.frame, s.screenFourcc);
        switch (c.path) {
            case Path::Dive:
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(chosenBlitter().path, zentravo::BlitterChoice::Path::dive);
                EXPECT_EQ(chosenBlitter().blit, nullptr);
                EXPECT_EQ(line, "Using DIVE internal blitter.\n");
                break;
            case Path::Direct:
                EXPECT_EQ(rc, 0);
                // Stops the whole test, remaining formats included, because row is dereferenced
                // next.
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(chosenBlitter().path, zentravo::BlitterChoice::Path::direct);
                EXPECT_EQ(chosenBlitter().blit, row->blit);
                EXPECT_NE(chosenBlitter().blit, nullptr);
                EXPECT_EQ(line, "Input format is not supported by DIVE.  Using a custom blitter (" +
                                    fourccText(c.frame) + " -> " + fourccText(s.screenFourcc) +
                                    ").\n");
                break;
            case Path::None:
                // KVC_init and KVC_reinit turn a nonzero result into their own result 2.
                EXPECT_EQ(rc, -1);
                EXPECT_EQ(chosenBlitter().path, zentravo::BlitterChoice::Path::none);
                EXPECT_EQ(chosenBlitter().blit, nullptr);
                // This message names depths, not format codes: FOURCC_R555 on "dive" is reported
                // as from 15 bpp to 32 bpp.
                EXPECT_EQ(line, "Could not find an appropriate blitter to blit from " +
                                    std::to_string(c.depth) + " bpp to " + std::to_string(s.bits) +
                                    " bpp!\n");
                break;
        }
    }
}

}  // namespace
