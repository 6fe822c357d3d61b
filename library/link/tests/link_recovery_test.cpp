// What a game meets that the sample does not: the palette set while the link starts and while a
// present is under way, a server that takes the start but not the frame or never answers it, a
// client of the same name already in full screen, an input callback that holds the listener,
// and servers and clients left behind by others. Each fault is followed by a toggle that must
// reach full screen with nothing cleaned up by hand, and no server may stay behind.
#include <platform/machine.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "link/server_link.h"
#include "link_fixture.h"
#include "peer_process.h"
#include "server_process.h"

using namespace zentravo;

namespace {

using namespace link_test;

// The modes of the sessions below, and the one the other game's client sets.
const std::string kFolder =
    testing_support::useOwnMachine("link-recovery",
                                   testing_support::MachineOptions()
                                       .set("PLATFORM_SCREEN", "1024x768:BGR4")
                                       .set("PLATFORM_FS_MODES",
                                            "64x48x32,320x200x8,640x480x8,320x200x32,640x480x32,"
                                            "800x600x32")
                                       .ownFolder())
        .folder;

constexpr int32_t kModes32[] = {640, 480, 32, 800, 600, 32, 0};
constexpr int32_t kModes8[] = {320, 200, 8, 640, 480, 8, 0};
// Far beyond what a request of these small sessions takes on a loaded machine, and short enough
// that a server that never answers costs each case little.
constexpr ULONG kAnswerLimitMs = 3000;

// The process is stopped (SIGSTOP): its state in /proc is "T".
bool processStopped(PID pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

// The colour (0x00RRGGBB) the game gives palette entry i in round r.
uint32_t entryColour(int i, int r) {
    return static_cast<uint32_t>((i * 3 + r) & 0xFF) << 16 |
           static_cast<uint32_t>((255 - i + 5 * r) & 0xFF) << 8 |
           static_cast<uint32_t>((i * 7 + 11 * r) & 0xFF);
}
void setPalette(int round) {
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = entryColour(i, round);
        KVC_setColor(i, static_cast<int32_t>(c >> 16), static_cast<int32_t>(c >> 8 & 0xFF),
                     static_cast<int32_t>(c & 0xFF));
    }
}
uint32_t colourOfEntry(int i) {
    int32_t r = -1, g = -1, b = -1;
    KVC_getColor(i, &r, &g, &b);
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

class Recovery : public Link {
  protected:
    void SetUp() override { setServerAnswerLimit(kAnswerLimitMs); }
    void TearDown() override {
        unsetenv("KAVRITH_TEST_FAULT");
        Link::TearDown();
    }

    // An 8-bit session: a 320 x 200 frame whose pixel (x, y) is palette index (x + y) & 0xFF.
    int32_t open8(const int32_t* modes = kModes8, const char* className = "Recovery8") {
        const int32_t rc = open(320, 200, 319, 199, modes, 8, className, 1);
        if (rc == 0 && settle()) {
            DosRequestMutexSem(sessionLocks.offsetMaps, SEM_INDEFINITE_WAIT);
            uint8_t* frame = cs().frameBuffer;
            for (int32_t y = 0; y < 200; ++y)
                for (int32_t x = 0; x < 320; ++x) frame[y * 320 + x] = (x + y) & 0xFF;
            DosReleaseMutexSem(sessionLocks.offsetMaps);
        }
        return rc;
    }
    // Every pixel of the 320 x 200 mode shows its frame index in the colour the game set.
    static int wrongColours8() {
        const ModeSurface mode = readModeSurface(cs().serverSession);
        if (mode.width != 320 || mode.height != 200) return -1;
        int wrong = 0;
        for (uint32_t y = 0; y < 200; ++y)
            for (uint32_t x = 0; x < 320; ++x)
                if (mode.colourAt(x, y) != colourOfEntry(static_cast<int>((x + y) & 0xFF))) ++wrong;
        return wrong;
    }
    // The toggle reaches full screen, without a start that failed on the way, and the frame
    // shows there (a 32-bit session's frame).
    static void expectFullScreenWorks(PID notThisServer) {
        const size_t startErrors = logLinesStartingWith("Kavrith startup error").size();
        ASSERT_TRUE(toggleTo(true));
        EXPECT_EQ(sharedLoad(sessionFlags.serverUp), 1);
        EXPECT_NE(sharedLoad(cs().serverPid), notThisServer);
        ASSERT_TRUE(drawWhenIdle(false, 3));
        ASSERT_TRUE(presentTwice());
        EXPECT_EQ(readMode(cs().serverSession).name(4, 4).x, 7);
        EXPECT_EQ(logLinesStartingWith("Kavrith startup error").size(), startErrors);
    }
};

TEST_F(Recovery, PaletteEntriesUnderTheInitNamesKeepTheColoursTheGameGaveThem) {
    ASSERT_EQ(open8(), 0);
    setPalette(1);
    ASSERT_TRUE(toggleTo(true));
    ASSERT_TRUE(presentTwice());
    // The start's names never reach the game's palette: not in what it reads back, not on the
    // mode.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(colourOfEntry(i), entryColour(i, 1)) << i;
    EXPECT_EQ(wrongColours8(), 0);
}

TEST_F(Recovery, APaletteChangeMadeWhileAPresentIsUnderWayGoesOutWithTheNextOne) {
    // The blit of the first present stops the server: that present has sent its palette by then
    // and waits for the blit's answer.
    setServerAnswerLimit(60000);
    ASSERT_EQ(open8(), 0);
    setPalette(1);
    setenv("KAVRITH_TEST_FAULT", "blit:stop", 1);
    toggle();
    unsetenv("KAVRITH_TEST_FAULT");
    const PID server = sharedLoad(cs().serverPid);
    ASSERT_TRUE(waitFor([server] { return processStopped(server); }));

    setPalette(2);  // between the present's palette and the end of its blit
    ASSERT_EQ(::kill(static_cast<pid_t>(server), SIGCONT), 0);
    ASSERT_TRUE(presentTwice());
    EXPECT_EQ(wrongColours8(), 0);
    EXPECT_EQ(colourOfEntry(9), entryColour(9, 2));
}

TEST_F(Recovery, AServerThatTakesTheStartButNotTheFrameFailsIt) {
    // A frame wider than any the server wraps: its attach is answered with bufferDC 0.
    static const int32_t kModes[] = {320, 200, 32, 0};
    ASSERT_EQ(open(16385, 2, 319, 1, kModes, 32, "WideFrame"), 0);
    toggle();
    const PID server = sharedLoad(cs().serverPid);
    EXPECT_TRUE(logHas("Kavrith startup error #12."));
    EXPECT_FALSE(inFront());
    EXPECT_EQ(sharedLoad(sessionFlags.serverUp), 0);
    EXPECT_EQ(platform::foregroundSession(), 0u);
    EXPECT_TRUE(presentAndWait());
    EXPECT_TRUE(serverEnded(server));
}

TEST_F(Recovery, AServerThatNeverAnswersTheInitFailsTheStartAndIsEnded) {
    ASSERT_EQ(open(640, 480, 639, 479, kModes32), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    setenv("KAVRITH_TEST_FAULT", "init:stop", 1);
    toggle();
    unsetenv("KAVRITH_TEST_FAULT");
    const PID server = sharedLoad(cs().serverPid);
    EXPECT_TRUE(logHas("Kavrith did not answer the init request."));
    EXPECT_TRUE(logHas("Kavrith startup error #11."));
    EXPECT_EQ(logLinesStartingWith("Attempting FS mode").size(), 0u);
    EXPECT_FALSE(inFront());
    EXPECT_TRUE(serverEnded(server));
    expectFullScreenWorks(server);
}

TEST_F(Recovery, AClientOfTheSameNameInFullScreenRefusesTheStartWithTwo) {
    // What such a client holds: its listener queue and its wake-up semaphore.
    HQUEUE queue = 0;
    HEV sem = 0;
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\KAVRITH_CLIENT_LISTENER_SameName12"),
              NO_ERROR);
    ASSERT_EQ(
        DosCreateEventSem("\\SEM32\\KAVRITH_PM_WAKEUP_SameName12", &sem, DC_SEM_SHARED, FALSE),
        NO_ERROR);
    ASSERT_EQ(open(640, 480, 639, 479, kModes32, 32, "SameName12 of another game"), 0);
    toggle();
    EXPECT_TRUE(logHas("Kavrith startup error #2."));
    EXPECT_EQ(sharedLoad(cs().serverPid), 0u);
    EXPECT_TRUE(presentAndWait());
    DosCloseEventSem(sem);
    DosCloseQueue(queue);
}

// The game's own lock, which its input callback takes; the test holds it while the listener
// calls in, as a game does whose main loop holds its lock while it waits for the library.
std::mutex gameLock;
std::atomic<int> callbacksHeld{0};
void inputTakingTheGamesLock(int32_t kind, int32_t, int32_t) {
    if (kind != INPUT_KEY_DOWN) return;
    callbacksHeld.fetch_add(1);
    const std::lock_guard hold(gameLock);
}

TEST_F(Recovery, AListenerHeldInTheGamesCallbackDoesNotHoldTheCloseForEver) {
    const auto before = threadIds();
    static const ClientEvents events{nullptr, nullptr, inputTakingTheGamesLock, nullptr, nullptr};
    ASSERT_EQ(KVC_init(640, 480, 32, 0, 0, 0, 639, 479, &events, "HeldListener", "Held listener",
                       kModes32, 60, 0, 0),
              0);
    ASSERT_TRUE(toggleTo(true));
    const PID server = sharedLoad(cs().serverPid);
    std::unique_lock game(gameLock);
    ASSERT_TRUE(platform::injectFullScreenKey(cs().serverSession, 30, true));
    KVC_flushUserInput();
    ASSERT_TRUE(waitFor([] { return callbacksHeld.load() == 1; }));

    std::atomic<bool> closed{false};
    std::thread closer([&] {
        KVC_shutdown();
        closed.store(true);
    });
    EXPECT_TRUE(waitFor([&] { return closed.load(); }, 60s));
    game.unlock();  // the callback returns; the listener then ends by itself
    closer.join();
    EXPECT_TRUE(serverEnded(server));
    EXPECT_TRUE(waitFor([&] { return newThreads(before).empty(); }))
        << "threads left: " << newThreads(before);
}

// Another game on this machine: its server, started as its library starts one (this process
// stands in for that library), and its process, linked to that server with a mode set and a
// frame shown (kavrith_test_client, which speaks the protocol itself).
struct OtherGame {
    server_test::ServerSession server;
    std::optional<PeerProcess> game;

    // Waits until the server's command queue exists, then starts the game; false when a step
    // failed.
    bool start() {
        if (!server.started() || !waitFor(commandQueueExists)) return false;
        game.emplace(std::vector<std::string>{"OtherGame"}, platform::machineName(),
                     "kavrith_test_client");
        return game->readLine() == "linked";
    }
    void killGame() {
        game->kill9();
        game->wait();
    }
    static bool commandQueueExists() {
        PID owner = 0;
        HQUEUE queue = 0;
        if (DosOpenQueue(&owner, &queue, KAVRITH_COMMAND_QUEUE) != NO_ERROR) return false;
        DosCloseQueue(queue);
        return true;
    }
};

TEST_F(Recovery, AStoppedServerLeftHoldingTheCommandQueueIsEndedAndTheStartMadeAfresh) {
    ASSERT_EQ(open(640, 480, 639, 479, kModes32), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    // The stale server stops itself when the game's start reaches it: a stop sent from outside
    // could catch it inside a machine call (its switch to the background, say), holding what
    // every process of the machine needs.
    setenv("KAVRITH_TEST_FAULT", "init:stop", 1);
    server_test::ServerSession stale;
    unsetenv("KAVRITH_TEST_FAULT");
    ASSERT_TRUE(stale.started());
    ASSERT_TRUE(waitFor(OtherGame::commandQueueExists));
    DosSelectSession(0);

    expectFullScreenWorks(stale.pid());
    EXPECT_TRUE(logHas("Starting Kavrith afresh."));
    EXPECT_TRUE(stale.waitForEnd(0ms));
}

TEST_F(Recovery, AnotherGameKilledWithItsModeInFrontOrWithTheDesktopInFront) {
    for (const bool desktopInFront : {false, true}) {
        SCOPED_TRACE(desktopInFront ? "the desktop in front" : "its mode in front");
        ASSERT_EQ(open(640, 480, 639, 479, kModes32), 0);
        ASSERT_TRUE(drawWhenIdle(false));
        OtherGame other;
        ASSERT_TRUE(other.start());
        ASSERT_EQ(platform::foregroundSession(), other.server.session());
        if (desktopInFront) {
            // The server's session in the background: its mode work is held back until the
            // session comes to the front again, which it never will.
            ASSERT_EQ(DosSelectSession(0), NO_ERROR);
            ASSERT_TRUE(server_test::waitForLog("Video switch notification (0) sent."));
        }

        other.killGame();
        // The server closes the gone client's link wherever its session is and ends: the next
        // game's toggle meets no server that holds the command queue and answers nobody.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        EXPECT_TRUE(server_test::waitForLog("Client at ", 5s));
        EXPECT_TRUE(
            other.server.waitForEnd(std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 deadline - std::chrono::steady_clock::now()),
                                             0ms)));
        EXPECT_EQ(platform::foregroundSession(), 0u);
        expectFullScreenWorks(other.server.pid());
        const PID ours = sharedLoad(cs().serverPid);
        KVC_shutdown();
        ASSERT_TRUE(serverEnded(ours));
    }
}

}  // namespace
