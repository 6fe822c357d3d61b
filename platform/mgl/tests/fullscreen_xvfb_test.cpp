// A full-screen session on a real X server (run under xvfb-run): with its mode in front the
// presenter's host window covers the whole host screen, and Ctrl+Alt+Home on the host brings
// the desktop back in the window it was.
#include <gtest/gtest.h>
#include <platform/dos.h>
#include <platform/machine.h>
#include <platform/mgl.h>
#include <platform/pm.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "session_peer.h"

namespace {

const std::string kMachine = testing_support::useOwnMachine("fullscreen-xvfb", "sdl");

// A shell command's output, given 30 s at most.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(("timeout 30 " + command).c_str(), "r");
    if (!pipe) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    pclose(pipe);
    return out;
}

struct Size {
    int w = 0, h = 0;
    bool operator==(const Size&) const = default;
};

// WIDTH and HEIGHT of xdotool's --shell output.
Size parseSize(const std::string& shell) {
    Size s;
    std::istringstream in(shell);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("WIDTH=", 0) == 0) s.w = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) s.h = std::stoi(line.substr(7));
    }
    return s;
}

class FullScreenXvfb : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X server: Xvfb is not installed";
        hab = WinInitialize(0);
        ASSERT_NE(hab, 0u);
        window = run("xdotool search --sync --onlyvisible --name '^Machine " + kMachine + "$'");
        ASSERT_FALSE(window.empty());
        window = window.substr(0, window.find('\n'));
        run("xdotool windowsize --sync " + window + " 800 600");
    }
    void TearDown() override {
        if (hab) WinTerminate(hab);
    }
    Size windowSize() { return parseSize(run("xdotool getwindowgeometry --shell " + window)); }
    // Waits (5 s at most) until the host window has the size; the size it has at the end.
    Size waitForSize(const Size& wanted) {
        Size now = windowSize();
        for (int i = 0; i < 100 && !(now == wanted); ++i) {
            usleep(50 * 1000);
            now = windowSize();
        }
        return now;
    }

    HAB hab = 0;
    std::string window;
};

TEST_F(FullScreenXvfb, SessionFillsTheHostScreenAndTheHostKeyBringsTheDesktopBack) {
    const Size screen = [] {
        std::istringstream in(run("xdotool getdisplaygeometry"));
        Size s;
        in >> s.w >> s.h;
        return s;
    }();
    ASSERT_GT(screen.w, 0);
    const Size before = windowSize();
    ASSERT_NE(before, screen);

    SessionPeer peer(640, 480, 32);
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(peer.readLine().rfind("ready", 0), 0u);
    EXPECT_EQ(platform::foregroundSession(), peer.session());
    EXPECT_EQ(waitForSize(screen), screen) << "the full-screen session covers the host screen";

    // A host key reaches the session as MGL events (the A key is MGL key code 30), whatever
    // pointer motion the window's move brought along.
    run("xdotool windowfocus --sync " + window);
    run("xdotool key --window " + window + " a");
    // The presenter delivers what the X server sends when it gets it: ask until both came.
    std::vector<std::string> keys;
    for (int i = 0; i < 50 && keys.size() < 2; ++i) {
        if (i) usleep(100 * 1000);
        peer.send("events");
        for (std::string line = peer.readLine(); !line.empty() && line != "end";
             line = peer.readLine())
            if (line.rfind("event 64 ", 0) != 0) keys.push_back(line);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"event 1 0 0 7680", "event 4 0 0 7680"}));

    run("xdotool key --window " + window + " ctrl+alt+Home");
    EXPECT_EQ(peer.readLine(), "suspend " + std::to_string(MGL_DEACTIVATE))
        << "the session was told it left";
    EXPECT_EQ(platform::foregroundSession(), 0u);
    EXPECT_EQ(waitForSize(before), before) << "the window came back as it was";
}

}  // namespace
