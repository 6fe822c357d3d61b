// Input and session switches: MGL's events forwarded as notifications while the session is in
// front and nothing while it is away, the switch notifications, and mode work held back until
// the session returns.
#include <gtest/gtest.h>
#include <platform/dos.h>
#include <platform/fullscreen.h>

#include <vector>

#include "protocol_client.h"
#include "server_process.h"

namespace {

using namespace server_test;

// Drives a real server process through one protocol client, with input and session switches
// injected from the platform's side. The machine is set up during static initialisation, before a
// fixture can start a server. Each test begins in front in a 64x48 mode and ends with the client's
// close, which must end the server. Polls get no answer of their own, so the tests send a blit
// behind them and use its answer as the sign that the work is done.
const bool kEntered = [] {
    enterMachine("server-input", "64x48x32,96x72x32");
    return true;
}();

class ServerInput : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.started());
        ASSERT_TRUE(client.ready());
        ASSERT_TRUE(client.init());
        ASSERT_TRUE(client.setMode(64, 48, 32));
    }
    // As the only client, its close must end the server. A surplus post would mean that some
    // request was answered more than once, or that a poll was answered.
    void TearDown() override {
        EXPECT_TRUE(client.request(KAVRITH_CLOSE));
        EXPECT_TRUE(server.waitForEnd());
        EXPECT_EQ(client.surplusPosts(), 0);
    }
    // Polls and collects the notifications the poll wrote: a blit sent behind the poll is
    // answered only after the poll's work is done.
    std::vector<Notification> poll() {
        client.send(KAVRITH_POLL_INPUT, 0);
        // Context 0 names no frame buffer; only the answer matters here.
        EXPECT_TRUE(client.blit(0, 0, 0, 1, 1, 0, 0));
        std::vector<Notification> got;
        // The poll has finished by now, so its notifications are already queued and no waiting
        // time is needed.
        while (client.notificationsWaiting() > 0)
            if (auto n = client.nextNotification(0ms)) got.push_back(*n);
        return got;
    }
    // Selects a session and returns the switch notification the server sent for it.
    std::optional<Notification> select(ULONG session) {
        // Needs an open listener, since it takes the notification from there.
        EXPECT_EQ(DosSelectSession(session), NO_ERROR);
        return client.nextNotification();
    }
    // Declared before the client, so it is constructed first and destroyed last.
    ServerSession server;
    ProtocolClient client{"InputTest"};
};

TEST_F(ServerInput, EventsBecomeNotifications) {
    const ULONG s = server.session();
    // Also shows that the init and the mode set left no stray notification behind.
    EXPECT_TRUE(poll().empty()) << "no input, no notification";
    ASSERT_TRUE(platform::injectFullScreenKey(s, 30, true));
    ASSERT_TRUE(platform::injectFullScreenKey(s, 30, true));  // held: a repeat
    ASSERT_TRUE(platform::injectFullScreenKey(s, 30, false));
    ASSERT_TRUE(platform::injectFullScreenPointerTo(s, 10, 20));
    ASSERT_TRUE(platform::injectFullScreenButton(s, 1, true));
    ASSERT_TRUE(platform::injectFullScreenButton(s, 2, true));
    ASSERT_TRUE(platform::injectFullScreenButton(s, 1, false));
    ASSERT_TRUE(platform::injectFullScreenButton(s, 2, false));
    // A move packs y above x: (10, 20) gives 20 * 65536 + 10 = 1310730. Buttons are sent as the
    // whole held set after each change: 1, then 1 | 2 = 3, then 2 once button 1 is up, then 0.
    const std::vector<Notification> expected = {
        {KAVRITH_NOTIFY_KEY_DOWN, 30}, {KAVRITH_NOTIFY_KEY_DOWN, 30},
        {KAVRITH_NOTIFY_KEY_UP, 30},   {KAVRITH_NOTIFY_MOUSE_MOVE, 20u << 16 | 10},
        {KAVRITH_NOTIFY_BUTTONS, 1},   {KAVRITH_NOTIFY_BUTTONS, 3},
        {KAVRITH_NOTIFY_BUTTONS, 2},   {KAVRITH_NOTIFY_BUTTONS, 0},
    };
    EXPECT_EQ(poll(), expected);
    EXPECT_EQ(platform::fullScreenInputWaiting(s), 0u) << "the poll drains every event";
}

TEST_F(ServerInput, PointerPositionFromTheClient) {
    // The two values differ, so swapped coordinates would show.
    client.record().state.mouseX = 33;
    client.record().state.mouseY = 44;
    client.send(KAVRITH_SET_MOUSE_POS);
    ASSERT_TRUE(client.blit(0, 0, 0, 1, 1, 0, 0)) << "the move and the blit each answered once";
    int32_t x = 0, y = 0;
    ASSERT_TRUE(platform::fullScreenPointer(server.session(), &x, &y));
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 44);
}

TEST_F(ServerInput, AwayTheServerForwardsNothingAndHoldsModeWorkBack) {
    const ULONG s = server.session();
    ASSERT_EQ(select(0), (Notification{KAVRITH_NOTIFY_SWITCH, 0}));
    // The platform may take or refuse a key for a session in the background. The result decides
    // what is expected later: one event waiting and key 2 ahead of key 1 in the last poll, or
    // neither.
    const bool queued = platform::injectFullScreenKey(s, 2, true);
    // The blit inside poll() must be answered here too, so blits may not wait for the mode lock.
    EXPECT_TRUE(poll().empty()) << "a poll in the background does nothing";
    EXPECT_EQ(platform::fullScreenInputWaiting(s), queued ? 1u : 0u) << "input is left for later";
    EXPECT_TRUE(waitForLog("Video switch notification (0) sent."));

    client.record().mode = {96, 72, 32, 0};
    // Started without waiting for the answer, which cannot come until the session is selected
    // again below; a blocking request would stall the test.
    client.start(KAVRITH_SET_MODE);
    ASSERT_TRUE(waitForLog("Received request to init video mode (96x72 32bpp)."));
    ASSERT_EQ(select(s), (Notification{KAVRITH_NOTIFY_SWITCH, 1}));
    ASSERT_TRUE(client.awaitAnswer());
    EXPECT_EQ(client.record().mode.modeFlags, KAVRITH_MODE_SET);
    // The mode was found only after the session came back.
    const auto log = serverLog();
    size_t back = log.size(), found = log.size();
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == "Video switch notification (1) sent.") back = i;
        if (log[i] == "Attempting to find the mode." && i > 0 &&
            log[i - 1].find("96x72") != std::string::npos)
            found = i;
    }
    EXPECT_LT(back, found);
    EXPECT_EQ(client.notificationsWaiting(), 0u) << "one notification per switch";

    ASSERT_TRUE(platform::injectFullScreenKey(s, 1, true));
    std::vector<Notification> expected = {{KAVRITH_NOTIFY_KEY_DOWN, 1}};
    if (queued) expected.insert(expected.begin(), {KAVRITH_NOTIFY_KEY_DOWN, 2});
    EXPECT_EQ(poll(), expected) << "back in front, the waiting input comes through";
}

TEST_F(ServerInput, SwitchesWithTheListenerGoneAreLoggedAndStillHoldModeWork) {
    const ULONG s = server.session();
    client.closeListener();
    // Selected directly, because select() would wait for a notification that a closed listener
    // cannot receive. The log line shows instead that the notifier has run.
    ASSERT_EQ(DosSelectSession(0), NO_ERROR);
    ASSERT_TRUE(waitForLog("Video switch notification (0) sent."));
    client.record().mode = {96, 72, 32, 0};
    client.start(KAVRITH_SET_MODE);
    ASSERT_TRUE(waitForLog("Received request to init video mode (96x72 32bpp)."));
    ASSERT_EQ(DosSelectSession(s), NO_ERROR);
    ASSERT_TRUE(client.awaitAnswer()) << "the lock taken at the switch away was given back";
    EXPECT_EQ(client.record().mode.modeFlags, KAVRITH_MODE_SET);
    const auto log = serverLog();
    std::vector<std::string> switches;
    // Keeps the lines that begin with either prefix, so mode messages in between do not matter,
    // while an additional error or switch line fails the comparison.
    for (const auto& line : log)
        if (line.rfind("Error ", 0) == 0 || line.rfind("Video switch", 0) == 0)
            switches.push_back(line);
    // A failed write does not cut the notifier short: each switch logs the error and then its
    // usual line, once for leaving and once for returning.
    const std::vector<std::string> expected = {
        "Error 337 writing to client notification queue.",
        "Video switch notification (0) sent.",
        "Error 337 writing to client notification queue.",
        "Video switch notification (1) sent.",
    };
    EXPECT_EQ(switches, expected);
}

}  // namespace
