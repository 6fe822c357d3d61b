// A server that is killed or stopped at a step of its start, a present, a mode re-selection or
// the shutdown: the library gives up on it within a bounded time, ends it, is back in its window
// (or has closed), and the next toggle starts a fresh server, with nothing cleaned up by hand.
#include <atomic>
#include <cctype>
#include <thread>

#include "link/server_link.h"
#include "link_fixture.h"

using namespace zentravo;

namespace {

using namespace link_test;

const std::string kFolder = enterMachine("link-faults", "1024x768:BGR4");

constexpr int32_t kModes[] = {640, 480, 32, 800, 600, 32, 0};
// Shorter than the library's own limit, so that a stopped server costs each case little; still
// far beyond what a request of this small session takes on a loaded machine.
constexpr ULONG kAnswerLimitMs = 3000;

// What brings the session to the server's step.
enum class Drive { toggle, present, reselectSameMode, reselectOtherMode, shutdown };

struct Fault {
    const char* step;  // the value of the server's fault setting, without the action
    Drive drive;
    const char* logLine;  // what the library logs when it gives up on a stopped server
};

const Fault kFaults[] = {
    {"start", Drive::toggle, "Kavrith startup error #6."},
    {"init", Drive::toggle, "Kavrith did not answer the init request."},
    {"set-mode", Drive::toggle, "Kavrith did not answer request 2."},
    {"attach-buffer", Drive::toggle, "Kavrith did not answer request 4."},
    {"blit", Drive::present, "Kavrith did not answer request 6."},
    {"detach-buffer", Drive::reselectSameMode, "Kavrith did not answer request 5."},
    {"attach-buffer@2", Drive::reselectSameMode, "Kavrith did not answer request 4."},
    {"destroy-display", Drive::reselectOtherMode, "Kavrith did not answer request 3."},
    {"set-mode@2", Drive::reselectOtherMode, "Kavrith did not answer request 2."},
    {"detach-buffer", Drive::shutdown, "Kavrith did not answer request 5."},
    {"destroy-display", Drive::shutdown, "Kavrith did not answer request 3."},
    {"close", Drive::shutdown, "Kavrith did not answer request 1."},
};

struct FaultCase {
    Fault fault;
    bool stop;  // SIGSTOP, else SIGKILL
};

std::vector<FaultCase> allCases() {
    std::vector<FaultCase> cases;
    for (const Fault& f : kFaults)
        for (bool stop : {true, false}) cases.push_back({f, stop});
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<FaultCase>& info) {
    static const char* kDrives[] = {"Toggle", "Present", "ReselectSame", "ReselectOther",
                                    "Shutdown"};
    std::string name = kDrives[static_cast<int>(info.param.fault.drive)];
    name += "_";
    for (const char* c = info.param.fault.step; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name + (info.param.stop ? "_Stop" : "_Kill");
}

class ServerFault : public Link, public ::testing::WithParamInterface<FaultCase> {
  protected:
    void SetUp() override { setServerAnswerLimit(kAnswerLimitMs); }
    void TearDown() override {
        unsetenv("KAVRITH_TEST_FAULT");
        Link::TearDown();
    }

    // Runs the drive on a thread of its own: a drive that hangs fails the case, and killing the
    // server then releases it, so the case ends either way.
    static bool finishes(Drive drive, PID server) {
        std::atomic<bool> done{false};
        std::thread driver([&] {
            run(drive);
            done.store(true);
        });
        const bool finished = waitFor([&] { return done.load(); }, 60s);
        if (!finished && server) ::kill(static_cast<pid_t>(server), SIGKILL);
        driver.join();
        return finished;
    }

    static void run(Drive drive) {
        switch (drive) {
            case Drive::toggle:
                toggle();
                break;
            case Drive::present:
                presentAndWait(60000);
                break;
            case Drive::reselectSameMode:
                KVC_setViewPort(0, 0, 599, 399, 1);
                break;
            case Drive::reselectOtherMode:
                KVC_setViewPort(0, 0, 699, 499, 0);
                break;
            case Drive::shutdown:
                KVC_shutdown();
                break;
        }
    }
};

TEST_P(ServerFault, LibraryGivesUpWithinBoundsAndTheNextToggleStartsAFreshServer) {
    const FaultCase& c = GetParam();
    setenv("KAVRITH_TEST_FAULT", (std::string(c.fault.step) + (c.stop ? ":stop" : ":kill")).c_str(),
           1);
    // A frame larger than the first viewport, so that a larger viewport calls for another mode.
    ASSERT_EQ(open(800, 600, 639, 479, kModes), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    if (c.fault.drive == Drive::present) {
        // The switch to full screen presents once by itself, and that present's blit meets the
        // fault, often before full screen could be seen in front: the start is all there is to
        // wait for.
        toggle();
        ASSERT_NE(sharedLoad(cs().serverPid), 0u);
    } else if (c.fault.drive != Drive::toggle) {
        ASSERT_TRUE(toggleTo(true));
        ASSERT_TRUE(presentTwice());
    }
    const PID before = sharedLoad(cs().serverPid);
    ASSERT_TRUE(finishes(c.fault.drive, before));
    // A toggle's start records the new server; a shutdown clears the record.
    const PID server = c.fault.drive == Drive::toggle ? sharedLoad(cs().serverPid) : before;
    ASSERT_NE(server, 0u);
    // Every server started from here on runs without the fault.
    unsetenv("KAVRITH_TEST_FAULT");

    // A stopped server did not end by itself: only the library's bound got it out.
    if (c.stop) {
        EXPECT_TRUE(logHas(c.fault.logLine));
    }
    // The library ended the server it gave up on (a stopped one too): nobody cleans up by hand.
    ASSERT_TRUE(serverEnded(server));

    if (c.fault.drive == Drive::shutdown) {
        EXPECT_TRUE(recordIsZero());
        // A new session's first toggle starts a new server.
        ASSERT_EQ(open(800, 600, 639, 479, kModes), 0);
    } else {
        EXPECT_TRUE(waitFor([] { return !inFront() && sharedLoad(sessionFlags.serverUp) == 0; }));
        // Back in the window: the frame shows there.
        ASSERT_TRUE(drawWhenIdle(false, 3));
        ASSERT_TRUE(presentTwice());
        EXPECT_EQ(grab().name(4, 4).x, 7);
    }

    ASSERT_TRUE(drawWhenIdle(false, 5));
    ASSERT_TRUE(toggleTo(true));
    EXPECT_NE(sharedLoad(cs().serverPid), server);
    ASSERT_TRUE(presentTwice());
    // The viewport (changed by a re-selection) is centred on the mode.
    const Viewport v{sharedLoad(viewportState.x1), sharedLoad(viewportState.y1),
                     sharedLoad(viewportState.x2), sharedLoad(viewportState.y2)};
    const auto left = static_cast<uint32_t>((sharedLoad(cs().fsWidth) - (v.x2 - v.x1 + 1)) / 2);
    const auto top = static_cast<uint32_t>((sharedLoad(cs().fsHeight) - (v.y2 - v.y1 + 1)) / 2);
    const ModeShot shot = readMode(cs().serverSession);
    ASSERT_EQ(shot.width, static_cast<uint32_t>(sharedLoad(cs().fsWidth)));
    const Position shown = shot.name(left + 4, top + 4);
    EXPECT_EQ(shown.x, v.x1 + 4 + 5);
    EXPECT_EQ(shown.y, v.y1 + 4 + 5);
}

INSTANTIATE_TEST_SUITE_P(EachStep, ServerFault, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
