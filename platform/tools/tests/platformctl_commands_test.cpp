// platformctl driving this test's machine, whose desktop this test hosts (without a display):
// keys and text reaching the focus window, the pointer and buttons, the window list, the
// screenshot against the screen's own bytes, alarms, sessions and machines, and clear errors.
#include <platform/dive.h>
#include <platform/dos.h>
#include <platform/joysticks.h>
#include <png.h>
#include <sys/wait.h>
#include <testing/desktop_host.h>
#include <testing/program_directory.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "internal/desktop_screen.h"
#include "internal/surface_pixels.h"

namespace {

using presentertest::Message;

// The default machine of the platformctl helper below, so a call that names none acts on the
// machine this process chose for itself.
const std::string kMachine = presentertest::chooseMachine("platformctl-commands", "none");

struct Result {
    // Stays -1 when the tool could not be started or did not exit normally, for instance after a
    // signal; no expected status in these tests equals it.
    int status = -1;
    std::string output;  // stdout and stderr together
};

// Runs the built tool as a separate process through the shell. `arguments` is therefore shell
// text: quotes group words, as in "type 'Hi, you!'", which reaches the tool as two arguments. An
// empty `machine` leaves the --machine option out.
Result platformctl(const std::string& arguments, const std::string& machine = kMachine) {
    const std::string command = testing_support::programDirectory() + "/platformctl" +
                                (machine.empty() ? "" : " --machine " + machine) + " " + arguments +
                                " 2>&1";
    Result r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) r.output += buf;
    // Called only after the output has been read to its end, so the tool is not cut off while
    // still writing. The result is a wait status, which the next line unpacks.
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The desktop lives in this process while the tool runs in another, so the tests can compare what
// the tool did or printed with the window messages and platform state seen here.
class Platformctl : public presentertest::DesktopHost {};

// The cases build on each other and must keep their order: "key 42 down" leaves Shift held, which
// is why the next "key 30" expects 'A' where the first one expected 'a', and "key 42 up" lets it
// go again.
TEST_F(Platformctl, KeysAndTextReachTheFocusWindow) {
    struct Case {
        std::string arguments;
        // Expected WM_CHAR key-down messages: scan code, character (0: none), Shift held.
        std::vector<std::tuple<uint8_t, char, bool>> downs;
        size_t ups;
    };
    const Case cases[] = {
        {"key 30", {{30, 'a', false}}, 1},
        {"key 0x1c press", {{28, '\r', false}}, 1},
        {"key 42 down", {{42, 0, true}}, 0},
        {"key 30", {{30, 'A', true}}, 1},
        {"key 42 up", {}, 1},
        // Keys held together: Shift is down when A goes down, and both are let go.
        {"key 42+30", {{42, 0, true}, {30, 'A', true}}, 2},
        {"key 42+30 down", {{42, 0, true}, {30, 'A', true}}, 0},
        {"key 42+30 up", {}, 2},
        {"type 'Hi, you!'",
         {{42, 0, true},
          {35, 'H', true},
          {23, 'i', false},
          {51, ',', false},
          {57, ' ', false},
          {21, 'y', false},
          {24, 'o', false},
          {22, 'u', false},
          {42, 0, true},
          {2, '!', true}},
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Drops what the previous case left, so the counts below belong to one command.
        clear();
        const Result r = platformctl(c.arguments);
        ASSERT_EQ(r.status, 0) << r.output;
        pump();  // platformctl returned after PM routed its input: it is all queued
        std::vector<Message> downs, ups;
        // Key-up messages are only counted; the key-down messages are compared one by one, in the
        // order they arrived.
        for (const Message& m : of(WM_CHAR, client)) (m.mp1 & KC_KEYUP ? ups : downs).push_back(m);
        // An assertion rather than an expectation, because the loop below indexes c.downs by the
        // position in downs.
        ASSERT_EQ(downs.size(), c.downs.size());
        EXPECT_EQ(ups.size(), c.ups);
        for (size_t i = 0; i < downs.size(); ++i) {
            const auto [scan, ch, shift] = c.downs[i];
            // The scan code is the top byte of mp1, with the KC_ flags in the bits below it; the
            // character is the low 16 bits of mp2.
            EXPECT_EQ(downs[i].mp1 >> 24, scan) << i;
            EXPECT_EQ((downs[i].mp1 & KC_SHIFT) != 0, shift) << i;
            // A case gives 0 for Shift pressed by itself, where no character is compared.
            if (ch) {
                EXPECT_TRUE(downs[i].mp1 & KC_CHAR) << i;
                EXPECT_EQ(downs[i].mp2 & 0xFFFF, static_cast<unsigned char>(ch)) << i;
            }
        }
    }
    // A second "down" is a repeat of a key that is down.
    clear();
    platformctl("key 17 down");
    platformctl("key 17 down");
    platformctl("key 17 up");
    pump();
    const auto w = of(WM_CHAR, client);
    // Two presses and one release. Only the second press may carry KC_PREVDOWN, which tells a
    // repeat from a fresh press.
    ASSERT_EQ(w.size(), 3u);
    EXPECT_FALSE(w[0].mp1 & KC_PREVDOWN);
    EXPECT_TRUE(w[1].mp1 & KC_PREVDOWN);
}

TEST_F(Platformctl, PointerMotionAndButtons) {
    const POINTL origin = clientOrigin();
    ASSERT_EQ(platformctl("pointer 300 350").status, 0);
    platform::DesktopPointer p = platform::desktopPointer();
    EXPECT_EQ(p.x, 300);
    EXPECT_EQ(p.y, 350);
    // Y grows upwards from the lower left, so a DY of -3 moves the pointer down from 350 to 347,
    // and a DX of 5 takes X from 300 to 305. The button cases and the reports below rely on the
    // pointer staying at 305, 347.
    ASSERT_EQ(platformctl("motion 5 -3").status, 0);
    p = platform::desktopPointer();
    EXPECT_EQ(p.x, 305);
    EXPECT_EQ(p.y, 347);
    Result where = platformctl("pointer");
    EXPECT_EQ(where.status, 0);
    EXPECT_EQ(where.output, "305 347\n");

    struct Case {
        std::string arguments;
        std::vector<ULONG> messages;
    };
    const Case cases[] = {
        {"button 1", {WM_BUTTON1DOWN, WM_BUTTON1UP}},
        {"button 2 down", {WM_BUTTON2DOWN}},
        {"button 2 up", {WM_BUTTON2UP}},
        {"button 3 click", {WM_BUTTON3DOWN, WM_BUTTON3UP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        clear();
        ASSERT_EQ(platformctl(c.arguments).status, 0);
        pump();
        std::vector<ULONG> got;
        // Messages are gathered kind by kind in the order of this list, not by arrival, so the
        // expected vectors have to follow the list's order too.
        for (ULONG msg : {WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON2DOWN, WM_BUTTON2UP,
                          WM_BUTTON3DOWN, WM_BUTTON3UP})
            for (const Message& m : of(msg, client)) {
                got.push_back(m.msg);
                // Mouse messages carry the position relative to the client window, X in the low
                // half of mp1 and Y in the high half, so the window's origin is subtracted from
                // the desktop position.
                EXPECT_EQ(LONG(m.mp1 & 0xFFFF), 305 - origin.x);
                EXPECT_EQ(LONG(m.mp1 >> 16), 347 - origin.y);
            }
        EXPECT_EQ(got, c.messages);
    }
    // PM's hidden, captured pointer shows in the report.
    WinSetPointer(HWND_DESKTOP, 0);
    WinSetCapture(HWND_DESKTOP, client);
    EXPECT_EQ(platformctl("pointer").output, "305 347 hidden captured\n");
    // Releases the capture so that the client window does not go on receiving all pointer input.
    WinSetCapture(HWND_DESKTOP, 0);
}

TEST_F(Platformctl, WindowsListsTheTopLevelWindows) {
    const auto windows = platform::desktopWindows();
    // Guards the front() calls below, which need at least one window and one line.
    ASSERT_FALSE(windows.empty());
    const Result r = platformctl("windows");
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Ties the output to one line per window; the whole of it is shown on a mismatch.
    ASSERT_EQ(lines.size(), windows.size()) << r.output;
    const auto& f = windows.front();
    EXPECT_EQ(f.hwnd, frame);
    char expected[256];
    // The handle is printed as eight hexadecimal digits, followed by position and size, the flags
    // joined by commas without spaces, and the title in quotes.
    std::snprintf(expected, sizeof expected, "0x%08x %d %d %d %d frame,visible,active \"%s\"",
                  frame, int(kFrameX), int(kFrameY), int(kFrameCx), int(kFrameCy),
                  "Presenter test frame");
    EXPECT_EQ(lines.front(), expected);
}

// Reads a PNG as RGB rows.
bool readPng(const std::string& path, uint32_t* w, uint32_t* h, std::vector<uint8_t>* rgb) {
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set between the two read calls: it makes libpng convert whatever the file holds to three
    // bytes a pixel, and PNG_IMAGE_SIZE below depends on it.
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    *w = image.width;
    *h = image.height;
    // A row stride of 0 means rows packed without gaps, which the pixel index in the screenshot
    // test relies on.
    return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

TEST_F(Platformctl, ScreenshotHoldsTheScreensPixels) {
    // The process id keeps runs in the same folder apart. The name is relative and works for both
    // sides because the tool inherits this process's current folder.
    const std::string file = "platformctl-shot-" + std::to_string(getpid()) + ".png";
    ASSERT_EQ(platformctl("screenshot " + file).status, 0);
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(readPng(file, &w, &h, &rgb));
    // Removed as soon as it is decoded, so that a failed comparison below does not leave the
    // picture behind.
    std::remove(file.c_str());
    const platform::ScreenSurface* s = platform::desktopScreen();
    ASSERT_EQ(w, s->width);
    ASSERT_EQ(h, s->height);
    // The screen's own bytes, decoded independently of the tool: BGR4 is blue, green, red.
    ASSERT_EQ(s->fourcc, FOURCC_BGR4);
    size_t differing = 0;
    std::set<uint32_t> colours;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Screen rows lie pitchBytes apart, which need not be 4 * w, while the decoded rows
            // are packed. In a picture 1024 wide, pixel x=2, y=1 starts at byte (1024 + 2) * 3 =
            // 3078 of rgb.
            const uint8_t* src = s->pixels + size_t(y) * s->pitchBytes + 4 * x;
            const uint8_t* png = &rgb[(size_t(y) * w + x) * 3];
            // Mismatches are added up and checked once, so a wrong picture gives one failure with
            // a count instead of one for each pixel.
            differing += png[0] != src[2] || png[1] != src[1] || png[2] != src[0];
            // Packs the pixel as 0xRRGGBB. The count of distinct values shows that the picture is
            // not blank, which a pixel comparison alone would not notice.
            colours.insert(uint32_t(png[0]) << 16 | png[1] << 8 | png[2]);
        }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(colours.size(), 2u);  // desktop, frame and title bar at least
    // The temporary file that writePng fills must have been renamed, not left beside the picture.
    EXPECT_NE(std::ifstream(file + ".part").good(), true);
}

// frames returns once the screen has changed the given number of times after it started.
TEST_F(Platformctl, FramesWaitsForScreenChanges) {
    std::atomic<bool> done{false};
    Result result;
    // Taken before the command starts. The unsigned subtraction at the end stays right even if the
    // counter wraps past zero in between.
    const uint32_t start = platform::screenChangeCounter()->load();
    // The command blocks until the screen changes, so it runs on a second thread while this one
    // makes the changes. `result` is a plain variable: it is written before `done` is set and read
    // only after the join.
    std::thread waiter([&] {
        result = platformctl("frames 3");
        done.store(true);
    });
    // Keep changing the screen until the command has seen enough of it.
    uint32_t marks = 0;
    // The limit ends the loop should the command never finish; with a sleep in each round it
    // leaves far more changes than the three needed.
    while (!done.load() && marks < 100000) {
        platform::markScreenChanged();
        ++marks;
        DosSleep(1);
    }
    waiter.join();
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "");
    EXPECT_GE(platform::screenChangeCounter()->load() - start, 3u);
}

TEST_F(Platformctl, AlarmsSessionsAndMachines) {
    // Alarms may have sounded earlier on this desktop, so the test compares growth: two more
    // warnings, one more error and an unchanged note count.
    const platform::AlarmCounts before = platform::desktopAlarms();
    WinAlarm(HWND_DESKTOP, WA_WARNING);
    WinAlarm(HWND_DESKTOP, WA_WARNING);
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    const Result alarms = platformctl("alarms");
    EXPECT_EQ(alarms.status, 0);
    EXPECT_EQ(alarms.output, "warning " + std::to_string(before.warning + 2) + "\nnote " +
                                 std::to_string(before.note) + "\nerror " +
                                 std::to_string(before.error + 1) + "\n");
    const Result sessions = platformctl("sessions");
    EXPECT_EQ(sessions.status, 0);
    // rfind with position 0 can match only at the start, so the desktop, session 0, must be the
    // first line and be marked as the one in front.
    EXPECT_EQ(sessions.output.rfind("0* running", 0), 0u) << sessions.output;
    const Result machines = platformctl("machines", "");
    // This process is attached to its own machine. The search text has its id directly after the
    // name, so it must be the first process listed there.
    EXPECT_NE(machines.output.find(kMachine + " " + std::to_string(getpid())), std::string::npos)
        << machines.output;
}

TEST_F(Platformctl, BadArgumentsAreRefusedClearly) {
    struct Case {
        std::string arguments;
        std::string machine;
        int status;
        std::string message;
    };
    // The process id makes it unlikely that a machine of this name is running.
    const std::string none = "no-such-machine-" + std::to_string(getpid());
    const Case cases[] = {
        {"key 30", none, 1, "no machine named '" + none + "'"},
        {"screenshot x.png", none, 1, "no machine named"},
        {"windows", none, 1, "no machine named"},
        {"key 111", kMachine, 2, "'111' is not a PM scan code"},
        {"key A", kMachine, 2, "'A' is not a PM scan code"},
        {"key 30 sideways", kMachine, 2, "'sideways' is not press, down or up"},
        {"key 56+111", kMachine, 2, "'111' is not a PM scan code"},
        {"key 56+", kMachine, 2, "'' is not a PM scan code"},
        {"key", kMachine, 2, "key takes arguments CODE [ACTION]"},
        {"type", kMachine, 2, "type takes arguments"},
        {"type caf\xc3\xa9", kMachine, 2, "no key types"},
        {"pointer 10", kMachine, 2, "give both X and Y"},
        {"pointer 5000 10", kMachine, 2, "is not a point of the 1024x768 screen"},
        {"pointer -1 10", kMachine, 2, "is not a point"},
        {"motion 1 x", kMachine, 2, "'1 x' is not a motion"},
        {"button 4", kMachine, 2, "'4' is not a button (1 to 3)"},
        {"button 1 twice", kMachine, 2, "'twice' is not click, down or up"},
        {"screenshot shot.bmp", kMachine, 2, "does not end in .png"},
        {"screenshot /no/such/folder/shot.png", kMachine, 1, "/no/such/folder/shot.png: "},
        {"clipboard shot.bmp", kMachine, 2, "'shot.bmp' does not end in .png"},
        {"clipboard empty.png", kMachine, 1, "clipboard: the clipboard holds no bitmap"},
        {"clipboard", kMachine, 2, "clipboard takes 1 argument(s): FILE.png"},
        {"windows extra", kMachine, 2, "windows takes 0 argument"},
        {"joystick", kMachine, 2, "joystick takes arguments"},
        {"joystick wiggle", kMachine, 2, "'wiggle' is not list, add, move"},
        {"joystick move 0 1", kMachine, 2, "usage: joystick move N X Y"},
        {"joystick move 0 40000 0", kMachine, 2, "positions are whole numbers"},
        {"joystick move 9 0 0", kMachine, 2, "'9' is not a joystick number"},
        {"joystick press 0 17", kMachine, 2, "buttons are numbered 1 to 16"},
        {"joystick remove 7", kMachine, 1, "the machine has no joystick 7"},
        {"frames 0", kMachine, 2, "'0' is not a count from 1 to 1000000"},
        {"frames", kMachine, 2, "frames takes 1 argument(s): N"},
    };
    // Messages are matched as parts of the output, so wording around them may change. Status 2
    // stands for a word that is wrong in itself and 1 for a request that could not be carried out:
    // "joystick move 0 40000 0" gives 2, "joystick remove 7" gives 1.
    for (const Case& c : cases) {
        const Result r = platformctl(c.arguments, c.machine);
        EXPECT_EQ(r.status, c.status) << c.arguments << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << ": " << r.output;
    }
    // Nothing of the refused input reached the window.
    pump();
    // Covers "key 56+111" in particular: the whole combination has to be checked before its first
    // key is pressed, or key 56 would already have reached the window.
    EXPECT_TRUE(of(WM_CHAR, client).empty());
    EXPECT_TRUE(of(WM_BUTTON1DOWN, client).empty());

    const Result help = platformctl("--help", "");
    EXPECT_EQ(help.status, 0);
    // The line break and two spaces tie each name to the start of a table row, and the space after
    // it ends the name, so "key" is not satisfied by a longer word or by the help prose.
    for (const char* command :
         {"machines", "sessions", "select", "key", "type", "pointer", "motion", "button", "windows",
          "screenshot", "alarms", "frames", "joystick"})
        EXPECT_NE(help.output.find(std::string("\n  ") + command + " "), std::string::npos)
            << command;
}

// Virtual joysticks as a person plugs, moves, presses and unplugs them, seen by the machine.
TEST_F(Platformctl, JoysticksPlugMoveAndUnplug) {
    // Numbers start at 0 and are printed by "add", so the second joystick is number 1.
    ASSERT_EQ(platformctl("joystick add").output, "0\n");
    ASSERT_EQ(platformctl("joystick add").output, "1\n");
    EXPECT_EQ(platformctl("joystick move 1 -32768 32767").status, 0);
    EXPECT_EQ(platformctl("joystick press 1 3").status, 0);
    EXPECT_EQ(platformctl("joystick press 1 16").status, 0);
    EXPECT_EQ(platformctl("joystick release 1 3").status, 0);
    platform::JoystickReading reading{};
    ASSERT_TRUE(platform::readJoystick(1, &reading));
    EXPECT_EQ(reading.x, -32768);
    EXPECT_EQ(reading.y, 32767);
    // Button N is bit N - 1: button 16 gives 0x8000. Button 3 would add 0x0004, but it has been
    // released.
    EXPECT_EQ(reading.buttons, 0x8000);
    EXPECT_EQ(platformctl("joystick list").output,
              "0 virtual x=0 y=0 buttons=0x0000\n1 virtual x=-32768 y=32767 buttons=0x8000\n");
    // The later joystick moves down to number 0 and keeps its position and buttons, so the second
    // "remove 0" takes out the one that was added as number 1.
    EXPECT_EQ(platformctl("joystick remove 0").status, 0);
    EXPECT_EQ(platformctl("joystick list").output, "0 virtual x=-32768 y=32767 buttons=0x8000\n");
    EXPECT_EQ(platformctl("joystick remove 0").status, 0);
    // Checked from this process, to show that both removals took effect on the machine and not
    // just in the tool's output.
    EXPECT_EQ(platform::joystickCount(), 0);
}

// Input for a machine whose desktop nobody hosts is refused, not left waiting in the ring.
TEST(PlatformctlWithoutDesktop, InputNeedsAHost) {
    HEV sem = 0;
    // Attaching makes the machine appear in the list, so the tool gets past its check for an
    // existing machine and reaches the one for a desktop host, which this plain TEST, without the
    // fixture, does not provide.
    ASSERT_EQ(DosCreateEventSem(nullptr, &sem, 0, FALSE), NO_ERROR);  // attached, no PM
    for (const char* arguments : {"key 30", "type a", "pointer 1 1", "motion 1 1", "button 1"}) {
        const Result r = platformctl(arguments);
        // Status 1, not 2: the words are well formed, and it is the machine that cannot take them.
        EXPECT_EQ(r.status, 1) << arguments;
        EXPECT_NE(r.output.find("no process hosts the desktop of machine '" + kMachine + "'"),
                  std::string::npos)
            << arguments << ": " << r.output;
    }
    DosCloseEventSem(sem);
}

}  // namespace
