// The library's link with the real kavrith on a headless machine: the toggle starts the server,
// the mode is negotiated from the client's list, presents reach the server's mode surface (placed,
// centred or stretched), switching away and back runs a pending re-selection, a listener queue
// that exists already refuses the start, and a server killed in the middle of presenting leaves
// the session in its window without a hang.
#include <platform/machine.h>

#include <atomic>
#include <thread>

#include "link_fixture.h"

namespace {

using namespace link_test;

const std::string kFolder = enterMachine("link-session", "1024x768:BGR4");

// The sample's list of modes.
constexpr int32_t kSampleModes[] = {640,  480, 8,   640,  480,  16,  640, 480,  24,  640,
                                    480,  32,  800, 600,  8,    800, 600, 16,   800, 600,
                                    24,   800, 600, 32,   1024, 768, 8,   1024, 768, 16,
                                    1024, 768, 24,  1024, 768,  32,  0};

TEST_F(Link, ToggleStartsTheServerAndSwitchesBothWays) {
    ASSERT_EQ(open(640, 480, 639, 479, kSampleModes), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    ASSERT_TRUE(toggleTo(true));
    EXPECT_EQ(sharedLoad(sessionFlags.serverUp), 1);
    EXPECT_TRUE(logHas("Success using FS mode 640 x 480 32bpp."));
    // The 8-, 16- and 24-bit entries are skipped without a request.
    EXPECT_EQ(logLinesStartingWith("Attempting FS mode"),
              std::vector<std::string>{"Attempting FS mode 640 x 480 32bpp."});
    ASSERT_TRUE(presentTwice());
    ModeShot shot = readMode(cs().serverSession);
    ASSERT_EQ(shot.width, 640u);
    EXPECT_EQ(mismatches(shot, 0, 0, 640, 480,
                         [](uint32_t x, uint32_t y) {
                             return Position{static_cast<int32_t>(x), static_cast<int32_t>(y)};
                         }),
              0);

    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(toggleTo(false)) << round;
        ASSERT_TRUE(drawWhenIdle(false, round));
        ASSERT_TRUE(presentTwice());
        const ClientShot window = grab();
        EXPECT_EQ(window.name(5, 7).x, 5 + round);
        ASSERT_TRUE(toggleTo(true)) << round;
        ASSERT_TRUE(presentTwice());
        shot = readMode(cs().serverSession);
        EXPECT_EQ(shot.name(100, 50).x, 100 + round);
        EXPECT_EQ(shot.name(100, 50).y, 50 + round);
    }
    EXPECT_TRUE(logHas("Video mode switch notification received.  Mode = 0"));

    KVC_shutdown();
    const auto lines = [] {
        std::ifstream in("kavrith.log");
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);) all.push_back(line);
        return all;
    };
    EXPECT_TRUE(waitFor([&] {
        const auto all = lines();
        return !all.empty() && all.back() == "Last client has exitted.  Shutting down server.";
    }));
}

TEST_F(Link, ModeNegotiationFailures) {
    struct Case {
        const char* name;
        int32_t depth;
        const int32_t* modes;
        const char* failing;
        std::vector<std::string> attempts;
    };
    static const int32_t kEmpty[] = {0};
    const Case cases[] = {
        {"every mode refused",
         16,
         kSampleModes,
         "640x480x16,640x480x24,640x480x32,800x600x16,800x600x24,800x600x32,1024x768x16,"
         "1024x768x24,1024x768x32",
         {"Attempting FS mode 640 x 480 16bpp.", "Attempting FS mode 640 x 480 24bpp.",
          "Attempting FS mode 640 x 480 32bpp.", "Attempting FS mode 800 x 600 16bpp.",
          "Attempting FS mode 800 x 600 24bpp.", "Attempting FS mode 800 x 600 32bpp.",
          "Attempting FS mode 1024 x 768 16bpp.", "Attempting FS mode 1024 x 768 24bpp.",
          "Attempting FS mode 1024 x 768 32bpp."}},
        {"empty list", 32, kEmpty, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("PLATFORM_FS_FAILING_MODES", c.failing, 1);
        ASSERT_EQ(open(640, 480, 639, 479, c.modes, c.depth), 0);
        const PID server = [] {
            toggle();
            return sharedLoad(cs().serverPid);
        }();
        EXPECT_TRUE(logHas("Kavrith startup error #9."));
        EXPECT_EQ(logLinesStartingWith("Attempting FS mode"), c.attempts);
        EXPECT_FALSE(inFront());
        EXPECT_EQ(sharedLoad(sessionFlags.serverUp), 0);
        // The session goes on in the window.
        EXPECT_TRUE(presentAndWait());
        KVC_shutdown();
        EXPECT_TRUE(serverEnded(server));
        unsetenv("PLATFORM_FS_FAILING_MODES");
    }
}

TEST_F(Link, ReselectionTakesTheShortPathForTheCurrentModeAndTheLongOneOtherwise) {
    static const int32_t kModes[] = {640, 480, 32, 800, 600, 32, 0};
    ASSERT_EQ(open(800, 600, 639, 479, kModes), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    ASSERT_TRUE(toggleTo(true));
    const size_t attemptsBefore = logLinesStartingWith("Attempting FS mode").size();

    // 600 x 400 still finds 640 x 480 first: the buffer is attached again, the mode stays.
    KVC_setViewPort(0, 0, 599, 399, 1);
    EXPECT_TRUE(logHas("Full screen video mode change not needed."));
    EXPECT_EQ(logLinesStartingWith("Attempting FS mode").size(), attemptsBefore);
    EXPECT_EQ(sharedLoad(cs().fsWidth), 640);
    ASSERT_TRUE(presentTwice());
    ModeShot shot = readMode(cs().serverSession);
    EXPECT_EQ(
        mismatches(shot, 20, 40, 600, 400,
                   [](uint32_t x, uint32_t y) {
                       return Position{static_cast<int32_t>(x) - 20, static_cast<int32_t>(y) - 40};
                   }),
        0);

    // 700 x 500 needs 800 x 600: the long path sets it.
    KVC_setViewPort(0, 0, 699, 499, 0);
    EXPECT_TRUE(logHas("Success using FS mode 800 x 600 32bpp."));
    EXPECT_EQ(sharedLoad(cs().fsWidth), 800);
    ASSERT_TRUE(presentTwice());
    shot = readMode(cs().serverSession);
    ASSERT_EQ(shot.width, 800u);
    EXPECT_EQ(
        mismatches(shot, 50, 50, 700, 500,
                   [](uint32_t x, uint32_t y) {
                       return Position{static_cast<int32_t>(x) - 50, static_cast<int32_t>(y) - 50};
                   }),
        0);
}

TEST_F(Link, PresentsAreCentredStretchedOrPlacedOnTheMode) {
    static const int32_t kModes[] = {640, 480, 32, 0};
    ASSERT_EQ(open(800, 600, 639, 479, kModes), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    ASSERT_TRUE(toggleTo(true));
    struct Case {
        const char* name;
        Viewport viewport;
        bool stretch;
        uint32_t x0, y0, w, h;  // the part of the mode that shows the viewport
        std::function<Position(uint32_t, uint32_t)> source;
    };
    const Case cases[] = {
        {"320 x 200 centred",
         {10, 20, 329, 219},
         false,
         160,
         140,
         320,
         200,
         [](uint32_t x, uint32_t y) {
             return Position{static_cast<int32_t>(x) - 160 + 10,
                             static_cast<int32_t>(y) - 140 + 20};
         }},
        {"320 x 200 stretched",
         {10, 20, 329, 219},
         true,
         0,
         0,
         640,
         480,
         [](uint32_t x, uint32_t y) {
             return Position{10 + static_cast<int32_t>((2 * x + 1) * 320 / 1280),
                             20 + static_cast<int32_t>((2 * y + 1) * 200 / 960)};
         }},
        // 640 - 701 = -61, halved toward zero: -30, so mode column 0 shows frame column 30.
        {"701 x 400 wider than the mode",
         {0, 0, 700, 399},
         false,
         0,
         40,
         640,
         400,
         [](uint32_t x, uint32_t y) {
             return Position{static_cast<int32_t>(x) + 30, static_cast<int32_t>(y) - 40};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Placed straight into the viewport: a viewport wider than the mode would otherwise
        // call for another mode.
        sharedStore(viewportState.x1, c.viewport.x1);
        sharedStore(viewportState.y1, c.viewport.y1);
        sharedStore(viewportState.x2, c.viewport.x2);
        sharedStore(viewportState.y2, c.viewport.y2);
        sharedStore(cs().stretchFullScreen, c.stretch ? 1 : 0);
        ASSERT_TRUE(presentTwice());
        const ModeShot shot = readMode(cs().serverSession);
        ASSERT_EQ(shot.width, 640u);
        EXPECT_EQ(mismatches(shot, c.x0, c.y0, c.w, c.h, c.source), 0);
    }
}

TEST_F(Link, SwitchingBackRunsAPendingReselection) {
    static const int32_t kModes[] = {320, 200, 32, 640, 480, 32, 0};
    ASSERT_EQ(open(640, 480, 639, 479, kModes), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    ASSERT_TRUE(toggleTo(true));
    EXPECT_EQ(sharedLoad(cs().fsWidth), 640);
    ASSERT_TRUE(toggleTo(false));

    KVC_setViewPort(0, 0, 319, 199, 1);
    EXPECT_EQ(sharedLoad(cs().reselectPending), 1);
    EXPECT_EQ(sharedLoad(cs().fsWidth), 640);

    ASSERT_TRUE(toggleTo(true));
    EXPECT_TRUE(waitFor([] { return sharedLoad(cs().reselectPending) == 0; }));
    EXPECT_EQ(sharedLoad(cs().fsWidth), 320);
    EXPECT_TRUE(logHas("Success using FS mode 320 x 200 32bpp."));
    ASSERT_TRUE(presentTwice());
    const ModeShot shot = readMode(cs().serverSession);
    ASSERT_EQ(shot.width, 320u);
    EXPECT_EQ(shot.name(319, 199).x, 319);
    EXPECT_EQ(shot.name(319, 199).y, 199);
}

TEST_F(Link, ListenerQueueOfTheSameNameRefusesTheStart) {
    HQUEUE other = 0;
    ASSERT_EQ(DosCreateQueue(&other, QUE_FIFO, "\\QUEUES\\KAVRITH_CLIENT_LISTENER_SameName12"),
              NO_ERROR);
    // The first ten characters of the class name make the suffix.
    ASSERT_EQ(open(640, 480, 639, 479, kSampleModes, 32, "SameName12 but longer"), 0);
    toggle();
    EXPECT_TRUE(logHas("Kavrith startup error #2."));
    EXPECT_EQ(sharedLoad(sessionFlags.serverUp), 0);
    EXPECT_EQ(sharedLoad(cs().serverPid), 0u);
    EXPECT_TRUE(presentAndWait());
    DosCloseQueue(other);
}

TEST_F(Link, ServerKilledWhilePresentingLeavesTheSessionInItsWindow) {
    ASSERT_EQ(open(640, 480, 639, 479, kSampleModes), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    ASSERT_TRUE(toggleTo(true));
    const PID server = sharedLoad(cs().serverPid);
    ASSERT_NE(server, 0u);

    std::atomic<int> presents{0};
    std::atomic<bool> stuck{false};
    std::thread client([&] {
        while (sharedLoad(sessionFlags.serverUp) && presents.load() < 100000) {
            if (!presentAndWait(20000)) {
                stuck.store(true);
                return;
            }
            presents.fetch_add(1);
        }
    });
    ASSERT_TRUE(waitFor([&] { return presents.load() >= 20; }));
    ::kill(static_cast<pid_t>(server), SIGKILL);
    client.join();
    EXPECT_FALSE(stuck.load());
    EXPECT_FALSE(inFront());
    EXPECT_EQ(sharedLoad(sessionFlags.serverUp), 0);

    // Back in the window: the frame shows there again.
    ASSERT_TRUE(drawWhenIdle(false, 3));
    ASSERT_TRUE(presentTwice());
    EXPECT_EQ(grab().name(4, 4).x, 7);

    // The next toggle starts a new server.
    ASSERT_TRUE(toggleTo(true));
    EXPECT_NE(sharedLoad(cs().serverPid), server);
    ASSERT_TRUE(presentTwice());
    EXPECT_EQ(readMode(cs().serverSession).name(4, 4).x, 7);
}

TEST_F(Link, ServerKilledBetweenPresentsIsFoundByTheNextOne) {
    ASSERT_EQ(open(640, 480, 639, 479, kSampleModes), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    ASSERT_TRUE(toggleTo(true));
    ASSERT_TRUE(presentTwice());
    const PID server = sharedLoad(cs().serverPid);
    const ULONG session = cs().serverSession;
    ::kill(static_cast<pid_t>(server), SIGKILL);
    // The machine ends the dead server's session and gives the desktop the front back; no
    // switch notification comes, so the presents that follow must find the link down.
    ASSERT_TRUE(waitFor([&] { return platform::foregroundSession() != session; }));
    ASSERT_TRUE(drawWhenIdle(false, 3));
    EXPECT_TRUE(waitFor([] { return !inFront() && sharedLoad(sessionFlags.serverUp) == 0; }));
    ASSERT_TRUE(presentTwice());
    EXPECT_EQ(grab().name(4, 4).x, 7);
}

std::atomic<int> keysDown{0};
std::atomic<int> lastKey{0};
std::atomic<int> buttonsDown{0};
void recordInput(int32_t kind, int32_t a, int32_t) {
    if (kind == INPUT_KEY_DOWN) {
        lastKey.store(a);
        keysDown.fetch_add(1);
    }
    if (kind == INPUT_BUTTON_DOWN) buttonsDown.store(a);
}

TEST_F(Link, ServerInputReachesTheClientAndThePointerIsMovedOnTheMode) {
    static const ClientEvents events{nullptr, nullptr, recordInput, nullptr, nullptr};
    ASSERT_EQ(KVC_init(640, 480, 32, 0, 0, 0, 639, 479, &events, "LinkInput", "Link input",
                       kSampleModes, 60, 0, 0),
              0);
    ASSERT_TRUE(toggleTo(true));
    const ULONG session = cs().serverSession;

    // A key and a button on the mode come back through the listener, after the client's poll
    // or the listener's own poll; button 3 arrives as the server's mask bit 4.
    ASSERT_TRUE(platform::injectFullScreenKey(session, 30, true));
    ASSERT_TRUE(platform::injectFullScreenButton(session, 3, true));
    KVC_flushUserInput();
    EXPECT_TRUE(waitFor([] { return keysDown.load() == 1 && buttonsDown.load() == 4; }));
    EXPECT_EQ(lastKey.load(), 30);

    KVC_setMousePosition(100, 50);
    int32_t x = 0, y = 0;
    EXPECT_TRUE(waitFor(
        [&] { return platform::fullScreenPointer(session, &x, &y) && x == 100 && y == 50; }));
    // A key queued for the mode while the desktop is in front comes once the mode is back.
    ASSERT_TRUE(toggleTo(false));
    ASSERT_TRUE(platform::injectFullScreenKey(session, 31, true));
    KVC_flushUserInput();
    ASSERT_TRUE(toggleTo(true));
    KVC_flushUserInput();
    EXPECT_TRUE(waitFor([] { return keysDown.load() == 2; }));
    EXPECT_EQ(lastKey.load(), 31);
}

TEST_F(Link, TwoHundredTogglesLeaveNothingBehind) {
    const auto before = threadIds();
    const platform::ObjectCounts objectsBefore = platform::machineObjectCounts();
    ASSERT_EQ(open(640, 480, 639, 479, kSampleModes, 32, "Toggles"), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(toggleTo(i % 2 == 0)) << i;
    const PID server = sharedLoad(cs().serverPid);
    KVC_shutdown();
    EXPECT_TRUE(serverEnded(server));
    EXPECT_TRUE(waitFor([&] { return newThreads(before).empty(); }))
        << "threads left: " << newThreads(before);
    // Every shared block, semaphore and queue of the session and the servers is gone again
    // (the fixture's own present semaphore goes first).
    DosCloseEventSem(sem_);
    sem_ = 0;
    platform::ObjectCounts after;
    EXPECT_TRUE(waitFor([&] { return (after = platform::machineObjectCounts()) == objectsBefore; }))
        << "blocks " << objectsBefore.blocks << " -> " << after.blocks << ", event semaphores "
        << objectsBefore.eventSems << " -> " << after.eventSems << ", mutex semaphores "
        << objectsBefore.mutexSems << " -> " << after.mutexSems << ", queues "
        << objectsBefore.queues << " -> " << after.queues;
    // The link's named objects were closed: their names are free again.
    for (const char* name :
         {"\\SEM32\\KAVRITH_PM_WAKEUP_Toggles", "\\SEM32\\KAVRITH_CLIENT_LISTENER_READY_Toggles"}) {
        HEV sem = 0;
        EXPECT_EQ(DosCreateEventSem(name, &sem, DC_SEM_SHARED, FALSE), NO_ERROR) << name;
        if (sem) DosCloseEventSem(sem);
    }
    HQUEUE queue = 0;
    EXPECT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\KAVRITH_CLIENT_LISTENER_Toggles"),
              NO_ERROR);
    if (queue) DosCloseQueue(queue);
}

}  // namespace
