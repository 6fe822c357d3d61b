// Long runs in one process: presents in the window and in full screen with the pointer moving,
// switches between the two, and whole sessions opened and closed. What the process holds before
// a run (memory, file descriptors, threads) and what the machine holds (shared blocks and their
// arena units, semaphores, queues) is what it holds after. The sizes are scaled by
// ZENTRAVO_LOAD_PERCENT (1 to 100, default 100); the figures go to the test's output.
#include <platform/desktop.h>
#include <platform/machine.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "link_fixture.h"

namespace {

using namespace link_test;

const std::string kFolder = enterMachine("link-load", "1024x768:BGR4");

constexpr int32_t kModes[] = {640, 480, 32, 0};

// A full-size run's count scaled by ZENTRAVO_LOAD_PERCENT, at least 1.
int scaled(int fullSize) {
    const char* text = std::getenv("ZENTRAVO_LOAD_PERCENT");
    const int percent = text ? std::clamp(std::atoi(text), 1, 100) : 100;
    return std::max(1, fullSize * percent / 100);
}

// Resident memory growth allowed over a run: the allocator keeps freed pages and caches may
// grow once; a leak of a few hundred bytes per step over thousands of steps exceeds it.
constexpr long kRssSlackKb = 4096;

struct Usage {
    long rssKb = 0;
    size_t fds = 0;
    platform::ObjectCounts objects;
    std::set<std::string> threads;
};

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

size_t openDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

Usage measure() {
    return {residentKb(), openDescriptors(), platform::machineObjectCounts(), threadIds()};
}

std::string describe(const Usage& u) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "rss %ld KiB, fds %zu, blocks %lu (%lu arena units), event sems %lu, mutex "
                  "sems %lu, queues %lu, threads %zu",
                  u.rssKb, u.fds, static_cast<unsigned long>(u.objects.blocks),
                  static_cast<unsigned long>(u.objects.arenaUnits),
                  static_cast<unsigned long>(u.objects.eventSems),
                  static_cast<unsigned long>(u.objects.mutexSems),
                  static_cast<unsigned long>(u.objects.queues), u.threads.size());
    return text;
}

class Load : public Link {
  protected:
    // Checks the process and the machine against what they held before the run: the objects,
    // the descriptors and the threads settle once the run's last steps have ended (a thread may
    // still be on its way out), the resident memory stays within the slack.
    static void expectNothingGrew(const char* run, int steps, const Usage& before) {
        Usage after;
        const bool settled = waitFor([&] {
            after = measure();
            return after.objects == before.objects && after.fds <= before.fds &&
                   newThreads(before.threads).empty();
        });
        std::printf("%s, %d steps\n  before: %s\n  after:  %s\n", run, steps,
                    describe(before).c_str(), describe(after).c_str());
        EXPECT_TRUE(settled) << "threads left: " << newThreads(before.threads);
        EXPECT_EQ(after.objects, before.objects);
        EXPECT_LE(after.fds, before.fds);
        EXPECT_LE(after.rssKb, before.rssKb + kRssSlackKb);
    }
};

// Presents n frames, moving the pointer before each: over the window's client area, or on the
// mode (through the library's pointer request) in full screen.
void presentWithPointer(int n, bool fullScreen) {
    for (int i = 0; i < n; ++i) {
        const int32_t x = 10 + i % 600, y = 10 + (i / 7) % 440;
        if (fullScreen)
            KVC_setMousePosition(x, y);
        else
            platform::injectPointerTo(100 + x, 100 + y);
        KVC_flushUserInput();
        ASSERT_TRUE(presentAndWait()) << i;
    }
}

TEST_F(Load, PresentsInTheWindowWithThePointerMoving) {
    ASSERT_EQ(open(640, 480, 639, 479, kModes, 32, "LoadWindow"), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    presentWithPointer(100, false);
    const Usage before = measure();
    const int n = scaled(10000);
    presentWithPointer(n, false);
    expectNothingGrew("presents in the window", n, before);
}

TEST_F(Load, PresentsInFullScreenWithThePointerMoving) {
    ASSERT_EQ(open(640, 480, 639, 479, kModes, 32, "LoadFull"), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    ASSERT_TRUE(toggleTo(true));
    presentWithPointer(100, true);
    const Usage before = measure();
    const int n = scaled(10000);
    presentWithPointer(n, true);
    ASSERT_TRUE(inFront());
    expectNothingGrew("presents in full screen", n, before);
    // The frame still reaches the mode.
    ASSERT_TRUE(drawWhenIdle(false, 2));
    ASSERT_TRUE(presentTwice());
    EXPECT_EQ(readMode(cs().serverSession).name(4, 4).x, 6);
}

TEST_F(Load, Toggles) {
    ASSERT_EQ(open(640, 480, 639, 479, kModes, 32, "LoadToggle"), 0);
    ASSERT_TRUE(drawWhenIdle(false));
    ASSERT_TRUE(toggleTo(true));
    ASSERT_TRUE(toggleTo(false));
    const Usage before = measure();
    const int n = scaled(1000);
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(toggleTo(true)) << i;
        ASSERT_TRUE(toggleTo(false)) << i;
    }
    expectNothingGrew("toggles (there and back)", n, before);
    ASSERT_TRUE(presentTwice());
    EXPECT_EQ(grab().name(4, 4).x, 4);
}

TEST_F(Load, SessionsOpenedAndClosed) {
    // One whole session first: what the library keeps for the process (the deferred release of
    // the last session's blocks among it) is there before the count.
    ASSERT_EQ(open(640, 480, 639, 479, kModes, 32, "LoadCycle"), 0);
    ASSERT_TRUE(presentAndWait());
    KVC_shutdown();
    const Usage before = measure();
    const int n = scaled(100);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(open(640, 480, 639, 479, kModes, 32, "LoadCycle"), 0) << i;
        ASSERT_TRUE(drawWhenIdle(false, i));
        ASSERT_TRUE(presentAndWait()) << i;
        EXPECT_EQ(grab().name(4, 4).x, 4 + i) << i;
        KVC_shutdown();
    }
    expectNothingGrew("KVC_init / KVC_shutdown cycles", n, before);
}

}  // namespace
