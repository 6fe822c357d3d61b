// One desktop per machine: the process that hosts PM, another process of the machine that is
// refused PM but still writes input, rings alarms and reads the window list.
#include <spawn.h>
#include <sys/wait.h>
#include <testing/pm_test_support.h>

#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace {

const bool machineChosen = (pmtest::chooseMachine("pm-host"), true);

// What this program does when started again by a test, before any test runs: the role named on
// its command line, ending with an exit code the test checks.
// The command line is the role and the parent's machine name.
std::string role() {
    std::ifstream in("/proc/self/cmdline");
    std::vector<std::string> args;
    for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
    if (args.size() != 3) return {};
    for (const char* r : {"--second-host", "--host-after", "--inject-key"})
        if (args[1] == r) {
            setenv("PLATFORM_MACHINE", args[2].c_str(), 1);
            return r;
        }
    return {};
}

[[maybe_unused]] const bool roleDone = [] {
    std::string r = role();
    if (r.empty()) return false;
    int code = 1;
    if (r == "--second-host") {
        HAB hab = WinInitialize(0);
        bool refused = hab == 0 && (WinGetLastError(0) & 0xFFFF) == PMERR_DESKTOP_TAKEN;
        bool alarmed = WinAlarm(HWND_DESKTOP, WA_NOTE) == TRUE;
        bool listed = false;
        for (const auto& w : platform::desktopWindows())
            listed |= w.title == "Host's frame" && w.frame;
        code = refused && alarmed && listed ? 0 : 2;
    } else if (r == "--host-after") {
        HAB hab = WinInitialize(0);
        code = hab ? 0 : 3;
        if (hab) WinTerminate(hab);
    } else if (r == "--inject-key") {
        code = platform::injectKey(0x1E, true) && platform::injectKey(0x1E, false) ? 0 : 4;
    }
    std::fflush(nullptr);
    _exit(code);
}();

int runAs(const char* roleName) {
    char self[] = "/proc/self/exe";
    std::string machine = std::getenv("PLATFORM_MACHINE");
    char* argv[] = {self, const_cast<char*>(roleName), machine.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using pmtest::PmTest;
using pmtest::Recorder;

TEST_F(PmTest, AnotherProcessIsRefusedTheDesktopButSeesIt) {
    HWND client = 0;
    frameWindow(FCF_TITLEBAR | FCF_TASKLIST, 10, 10, 200, 100, &client, "Host's frame");
    uint32_t notes = platform::desktopAlarms().note;
    EXPECT_EQ(runAs("--second-host"), 0);
    EXPECT_EQ(platform::desktopAlarms().note, notes + 1);
}

TEST_F(PmTest, InputFromAnotherProcessReachesTheFocusWindow) {
    HWND w = topWindow(0, 0, 100, 100);
    WinSetFocus(HWND_DESKTOP, w);
    ASSERT_EQ(runAs("--inject-key"), 0);
    pumpAll();
    auto chars = Recorder::get().of(WM_CHAR, w);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].mp1 >> 24, 0x1Eu);
    EXPECT_FALSE(chars[0].mp1 & KC_KEYUP);
    EXPECT_TRUE(chars[1].mp1 & KC_KEYUP);
}

TEST(DesktopHost, FreedWhenTheLastAnchorBlockEnds) {
    HAB hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    EXPECT_EQ(runAs("--host-after"), 3);  // still ours
    ASSERT_TRUE(WinTerminate(hab));
    EXPECT_EQ(runAs("--host-after"), 0);
    // And back to this process.
    hab = WinInitialize(0);
    EXPECT_NE(hab, 0u);
    WinTerminate(hab);
}

TEST(DesktopHost, AlarmsAreCountedByKind) {
    platform::AlarmCounts before = platform::desktopAlarms();
    EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_WARNING));
    EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_WARNING));
    EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_ERROR));
    EXPECT_FALSE(WinAlarm(HWND_DESKTOP, 7));
    platform::AlarmCounts after = platform::desktopAlarms();
    EXPECT_EQ(after.warning, before.warning + 2);
    EXPECT_EQ(after.error, before.error + 1);
    EXPECT_EQ(after.note, before.note);
}

TEST(DesktopHost, AnchorBlocksArePerThread) {
    HAB mine = WinInitialize(0);
    ASSERT_NE(mine, 0u);
    EXPECT_EQ(WinInitialize(0), mine);  // the same thread asks again
    HAB theirs = 0;
    std::thread([&] {
        theirs = WinInitialize(0);
        EXPECT_FALSE(WinTerminate(mine));  // not this thread's
        WinTerminate(theirs);
    }).join();
    EXPECT_NE(theirs, 0u);
    EXPECT_NE(theirs, mine);
    EXPECT_TRUE(WinTerminate(mine));
    EXPECT_FALSE(WinTerminate(mine));
}

}  // namespace
