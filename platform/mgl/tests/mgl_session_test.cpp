// MGL in a full-screen session: the mode table and its settings, the display context's surface
// as the session's screen (32 and 8 bits, with the realised palette), a listed mode that cannot
// be created, the suspend callback on every switch, and input that arrives as MGL events.
#include <gtest/gtest.h>
#include <platform/dive.h>
#include <platform/dos.h>
#include <platform/fullscreen.h>
#include <platform/machine.h>
#include <platform/mgl.h>
#include <sys/wait.h>
#include <testing/own_machine.h>
#include <testing/program_directory.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "session_peer.h"

namespace {

// The peers inherit these settings through DosStartSession.
const std::string kMachine =
    testing_support::useOwnMachine(
        "mgl-session-test",
        testing_support::MachineOptions()
            .set("PLATFORM_FS_MODES", "320x200x8,640x480x8,640x480x32,800x600x16")
            .set("PLATFORM_FS_FAILING_MODES", "800x600x16"))
        .machine;

// Splits on whitespace, so runs of blanks give no empty entries. An empty line, which readLine
// also returns on a timeout, gives an empty vector; callers therefore index through at() or check
// the size first.
std::vector<std::string> words(const std::string& line) {
    std::stringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Numbers count from 0 in the order of PLATFORM_FS_MODES: 320x200x8 is 0, 640x480x8 is 1,
// 640x480x32 is 2 and 800x600x16 is 3. The first custom mode therefore gets 4. Reordering
// kMachine's list changes the numbers expected here and in the session tests.
TEST(MglModes, NumbersFollowTheSettingThenCustomModes) {
    EXPECT_EQ(MGL_findMode(320, 200, 8), 0);
    EXPECT_EQ(MGL_findMode(640, 480, 32), 2);
    EXPECT_EQ(MGL_findMode(800, 600, 16), 3) << "a failing mode is still found";
    EXPECT_EQ(MGL_findMode(640, 480, 16), -1);
    EXPECT_EQ(MGL_result(), grBadMode);
    EXPECT_EQ(MGL_findMode(-640, 480, 32), -1);
    EXPECT_NE(MGL_addCustomMode(512, 384, 32), 0);
    EXPECT_EQ(MGL_findMode(512, 384, 32), 4);
    EXPECT_NE(MGL_addCustomMode(512, 384, 32), 0) << "adding it again is fine";
    EXPECT_NE(MGL_addCustomMode(640, 480, 32), 0) << "a listed mode is already there";
    EXPECT_EQ(MGL_findMode(640, 480, 32), 2);
    // A zero width and a depth of 12 are both refused with 0.
    EXPECT_EQ(MGL_addCustomMode(0, 384, 32), 0);
    EXPECT_EQ(MGL_addCustomMode(512, 384, 12), 0);
}

// The test program itself is not started as a full-screen session, so MGL_init is refused here.
// The result is read straight after the call it belongs to, because the failing
// MGL_createDisplayDC then replaces grNotDetected with grNoInit.
TEST(MglInit, DesktopProcessHasNoFullScreenDisplay) {
    EXPECT_EQ(MGL_init(".", nullptr), 0);
    EXPECT_EQ(MGL_result(), grNotDetected);
    EXPECT_EQ(MGL_createDisplayDC(0, 1, -1), nullptr);
    EXPECT_EQ(MGL_result(), grNoInit);
    event_t e{};
    EXPECT_EQ(EVT_getNext(&e, EVT_EVERYEVT), 0);
    // Every result has a text of its own.
    std::set<std::string> texts;
    // insert() reports false in second for a text already in the set, so two codes sharing a
    // message fail, and the later code is printed.
    for (int code : {grOK, grNoInit, grNotDetected, grBadMode, grNoModeSupport, grNoMem,
                     grInvalidDC, grBadFormat, grAlreadyInit, grDisplayInUse})
        EXPECT_TRUE(texts.insert(MGL_errorMsg(code)).second) << code;
}

TEST(MglSession, DisplayContextBecomesTheSessionScreen) {
    SessionPeer peer(640, 480, 32);
    ASSERT_TRUE(peer.started());
    const auto ready = words(peer.readLine());
    // The peer's line is "ready", mode number, 1 or 0 for a created display, result, message. Mode
    // 2 with a display joins to "ready21"; a line that is too short compares as empty and fails
    // without indexing past its end.
    ASSERT_EQ(ready.size() >= 3 ? ready[0] + ready[1] + ready[2] : "", "ready21");
    EXPECT_EQ(platform::foregroundSession(), peer.session());

    platform::FullScreenSurface s;
    ASSERT_TRUE(platform::fullScreenSurface(peer.session(), &s));
    EXPECT_EQ(s.width, 640u);
    EXPECT_EQ(s.height, 480u);
    EXPECT_EQ(s.fourcc, FOURCC_RGB4);
    ASSERT_TRUE(platform::mapFullScreenSurface(s.address));
    // The corners catch a wrong pitch or size, and the coordinates above 255 check the wrap: (17,
    // 300) holds red 17 and green 300 & 255 = 44, (639, 479) holds red 127 and green 223.
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {17, 300}, {639, 479}}) {
        const uint8_t* p = s.pixels + y * s.pitchBytes + x * 4;
        EXPECT_EQ(p[0], x & 0xFF) << x << "," << y;  // red in the lowest byte
        EXPECT_EQ(p[1], y & 0xFF) << x << "," << y;
        EXPECT_EQ(p[2], 0x55) << x << "," << y;
    }

    // One display context at a time; an 8-bit source is shown through the display's palette.
    peer.send("second-display");
    EXPECT_EQ(peer.readLine(), "second 0 " + std::to_string(grDisplayInUse));
    peer.send("index-pixel");
    EXPECT_EQ(peer.readLine(), "drawn 0");
    // The surface is still mapped, so the peer's new pixel can be read without mapping again.
    // Waiting for "drawn 0" first makes sure the blit is over before these reads.
    EXPECT_EQ(s.pixels[0], 1);
    EXPECT_EQ(s.pixels[1], 2);
    EXPECT_EQ(s.pixels[2], 3);
    platform::releaseFullScreenSurface(s.address);

    // The peer writes "bye" after MGL_exit returns, and finish() gives 0 only when that was the
    // last line, so the query below looks at the state after MGL has ended.
    EXPECT_EQ(peer.finish(), 0);
    EXPECT_FALSE(platform::fullScreenSurface(peer.session(), &s)) << "the screen was given back";
}

TEST(MglSession, EightBitModeShowsTheRealisedPalette) {
    SessionPeer peer(640, 480, 8);
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(words(peer.readLine()).at(2), "1");
    platform::FullScreenSurface s;
    ASSERT_TRUE(platform::fullScreenSurface(peer.session(), &s));
    EXPECT_EQ(s.fourcc, FOURCC_LUT8);
    // Entries are packed with red in bits 16-23, green in 8-15 and blue in 0-7. Entry 128 is (128,
    // 127, 64), that is 0x807F40.
    for (uint32_t i : {0u, 1u, 128u, 255u})
        EXPECT_EQ(s.palette[i], i << 16 | (255 - i) << 8 | i / 2);
    ASSERT_TRUE(platform::mapFullScreenSurface(s.address));
    // Pixel (300, 10) holds the index (300 + 10) & 255 = 54. The surface keeps indices in this
    // mode; the colours are in s.palette.
    EXPECT_EQ(s.pixels[10 * s.pitchBytes + 300], static_cast<uint8_t>(310));
    platform::releaseFullScreenSurface(s.address);
}

// The mode is in both settings of kMachine, so the lookup succeeds and the creation fails. The
// peer skips drawing without a display but still reports and waits for commands, so its session
// exists while it has no surface.
TEST(MglSession, ListedModeThatCannotBeCreated) {
    SessionPeer peer(800, 600, 16);
    ASSERT_TRUE(peer.started());
    const auto ready = words(peer.readLine());
    ASSERT_GE(ready.size(), 4u);
    EXPECT_EQ(ready[1], "3") << "found";
    EXPECT_EQ(ready[2], "0") << "not created";
    EXPECT_EQ(ready[3], std::to_string(grNoModeSupport));
    platform::FullScreenSurface s;
    EXPECT_FALSE(platform::fullScreenSurface(peer.session(), &s));
}

// Reading one line after each switch ties each callback to the switch that caused it. The second
// round shows that the callback stays registered after a full cycle.
TEST(MglSession, SuspendCallbackOnEverySwitch) {
    SessionPeer peer(320, 200, 8);
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(words(peer.readLine()).at(0), "ready");
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(DosSelectSession(0), NO_ERROR);
        EXPECT_EQ(peer.readLine(), "suspend " + std::to_string(MGL_DEACTIVATE));
        ASSERT_EQ(DosSelectSession(peer.session()), NO_ERROR);
        EXPECT_EQ(peer.readLine(), "suspend " + std::to_string(MGL_REACTIVATE));
    }
    // Selecting the session that is already in front is no switch.
    ASSERT_EQ(DosSelectSession(peer.session()), NO_ERROR);
    // If the selection above had run the callback, its extra line would be read first here, in
    // place of the deactivation.
    ASSERT_EQ(DosSelectSession(0), NO_ERROR);
    EXPECT_EQ(peer.readLine(), "suspend " + std::to_string(MGL_DEACTIVATE));
}

// The peer prints four fields of a record, from byte offsets 4, 12, 16 and 28: the kind of event,
// x, y, and the key or button value. It fetches events only on the "events" command, so the input
// stays queued until then.
TEST(MglSession, InputArrivesAsMglEventsInTheRecordLayout) {
    SessionPeer peer(640, 480, 32);
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(words(peer.readLine()).at(0), "ready");
    const ULONG id = peer.session();
    using namespace platform;
    ASSERT_TRUE(injectFullScreenKey(id, 1, true));    // Esc down
    ASSERT_TRUE(injectFullScreenKey(id, 1, true));    // held: a repeat
    ASSERT_TRUE(injectFullScreenKey(id, 1, false));   // up
    ASSERT_TRUE(injectFullScreenKey(id, 30, false));  // up of a key never pressed: nothing
    ASSERT_TRUE(injectFullScreenPointerTo(id, 100, 50));
    // From (100, 50) this would reach x 10100, which is held at the last column, 639; y becomes 50
    // - 7 = 43.
    ASSERT_TRUE(injectFullScreenPointerBy(id, 10000, -7));  // kept on the mode
    ASSERT_TRUE(injectFullScreenButton(id, 1, true));
    ASSERT_TRUE(injectFullScreenButton(id, 2, true));
    ASSERT_TRUE(injectFullScreenButton(id, 1, false));
    ASSERT_TRUE(injectFullScreenButton(id, 3, true));
    // Ten injections leave nine events, since the release of key 30 is dropped.
    EXPECT_EQ(fullScreenInputWaiting(id), 9u);
    peer.send("events");
    // Kinds seen here: 1 key down, 2 repeat, 4 key up, 8 button down, 32 button up, 64 movement.
    // The key code sits in the second byte, so key 1 gives 1 * 256 = 256; buttons 1, 2 and 3 give
    // the bits 1, 2 and 4.
    const std::vector<std::string> expected = {"event 1 0 0 256",   "event 2 0 0 256",
                                               "event 4 0 0 256",   "event 64 100 50 0",
                                               "event 64 639 43 0", "event 8 639 43 1",
                                               "event 8 639 43 2",  "event 32 639 43 1",
                                               "event 8 639 43 4",  "end"};
    // Matching "end" right after the ninth event shows that no further event was queued.
    for (const std::string& line : expected) EXPECT_EQ(peer.readLine(), line);
    EXPECT_EQ(fullScreenInputWaiting(id), 0u);
}

// platformctl on the test's machine: its exit status and what it printed.
struct CtlResult {
    // The exit code, or -1 when the command could not be started or did not exit normally.
    int status;
    std::string output;
};
// Names the test's machine explicitly and folds standard error into the output, so failure
// messages can show both streams.
CtlResult platformctl(const std::string& arguments) {
    const std::string command = testing_support::programDirectory() + "/platformctl --machine " +
                                platform::machineName() + " " + arguments + " 2>&1";
    CtlResult r{-1, ""};
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) r.output += buffer;
    const int status = pclose(p);
    // pclose returns a wait status, from which the exit code must be extracted before comparing
    // it.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(MglSession, PlatformctlReachesTheFullScreenSessionInFront) {
    SessionPeer peer(640, 480, 32);
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(words(peer.readLine()).at(0), "ready");
    const CtlResult sessions = platformctl("sessions");
    EXPECT_NE(sessions.output.find(std::to_string(peer.session()) + "* running pid="),
              std::string::npos)
        << sessions.output;
    EXPECT_NE(sessions.output.find("full-screen=640x480x32 "), std::string::npos)
        << sessions.output;

    // PM scan code 1 (Esc) and 30 (A) arrive as MGL key codes 1 and 30; positions count from
    // the lower left as on the desktop, so y 20 is row 459. Alt+F4 is no more than its two keys
    // to a full-screen session (56 and 62): it closes nothing, and the session stays in front.
    for (const char* command :
         {"key 1", "type a", "key 56+62", "pointer 10 20", "motion 5 5", "button 2"})
        EXPECT_EQ(platformctl(command).status, 0) << command;
    peer.send("events");
    // Codes are shifted by eight bits: 30 gives 7680, 56 gives 14336, 62 gives 15872. The chord
    // presses its keys in order and releases them in reverse. Upward motion lowers the row, so
    // "motion 5 5" goes from (10, 459) to (15, 454).
    const std::vector<std::string> expected = {"event 1 0 0 256",
                                               "event 4 0 0 256",
                                               "event 1 0 0 7680",
                                               "event 4 0 0 7680",
                                               "event 1 0 0 14336",
                                               "event 1 0 0 15872",
                                               "event 4 0 0 15872",
                                               "event 4 0 0 14336",
                                               "event 64 10 459 0",
                                               "event 64 15 454 0",
                                               "event 8 15 454 2",
                                               "event 32 15 454 2",
                                               "end"};
    for (const std::string& line : expected) EXPECT_EQ(peer.readLine(), line);
    // Converted back to a lower-left origin, row 454 is 479 - 454 = 25.
    EXPECT_EQ(platformctl("pointer").output, "15 25 full-screen\n");
    EXPECT_NE(platformctl("sessions").output.find(std::to_string(peer.session()) + "* running"),
              std::string::npos);
    // Columns run from 0 to 639, so 640 is the first one outside.
    EXPECT_EQ(platformctl("pointer 640 0").status, 2) << "off the mode";

    // The process id keeps concurrent runs from sharing a file. The name is relative, and the
    // child started by popen inherits this working directory, so both open the same file.
    const std::string png = "mgl_session_test_" + std::to_string(getpid()) + ".png";
    ASSERT_EQ(platformctl("screenshot " + png).status, 0);
    FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char header[24] = {};
    EXPECT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
    std::fclose(f);
    std::remove(png.c_str());
    // The PNG's own header: width 640, height 480.
    EXPECT_EQ(header[18] << 8 | header[19], 640);
    EXPECT_EQ(header[22] << 8 | header[23], 480);
}

}  // namespace
