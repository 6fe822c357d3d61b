// The desktop surface across the processes of a machine: created once from the first asker's
// settings, found at the same address by every later process, kept when its creator leaves,
// and refused with a clear message when the settings are bad. Helper processes are this
// program run again with "--peer".
#include "internal/desktop_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "internal/machine.h"
#include "internal/pixel_formats.h"
#include "internal/wait.h"

namespace {

// The test process's own machine, chosen in main (peers keep what they were given); the
// machines that tests make for themselves are named after it.
std::string testMachine;

// A byte that depends on its position, so a shifted or partial copy shows.
uint8_t pattern(size_t i, uint32_t seed) {
    return static_cast<uint8_t>((i * 131 + seed) >> 1);
}

// ---- The helper process ------------------------------------------------------------------------
// --peer create SEED: makes (or finds) the surface, fills it, prints its address and settings.
// --peer check SEED ADDRESS: finds the surface and checks address and contents; exit 0 when
//   both match.
// --peer keep: stays on the machine until its standard input closes.
// --peer bad: expects no surface (bad settings) and exits 0 when there is none.
int peerMain(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[2] : "";
    if (mode == "keep") {
        if (!platform::machine()) return 3;
        std::printf("ready\n");
        std::fflush(stdout);
        char c;
        while (read(0, &c, 1) > 0) {
        }
        return 0;
    }
    const platform::ScreenSurface* s = platform::desktopScreen();
    if (mode == "bad") return s ? 1 : 0;
    if (!s) return 2;
    const uint32_t seed = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const size_t bytes = static_cast<size_t>(s->pitchBytes) * s->height;
    if (mode == "create") {
        for (size_t i = 0; i < bytes; ++i) s->pixels[i] = pattern(i, seed);
        platform::markScreenChanged();
        std::printf("%lu %u %u %u %s\n",
                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(s->pixels)), s->width,
                    s->height, s->pitchBytes, platform::fourccText(s->fourcc).c_str());
        return 0;
    }
    if (mode == "check") {
        if (reinterpret_cast<uintptr_t>(s->pixels) != std::strtoul(argv[4], nullptr, 10)) return 4;
        for (size_t i = 0; i < bytes; ++i)
            if (s->pixels[i] != pattern(i, seed)) return 5;
        return 0;
    }
    return 6;
}

struct PeerResult {
    int status = -1;
    std::string output;
};

// Runs this program as a peer with extra environment settings (value null: unset). With
// keepOpen the peer's standard input stays open until the returned descriptor is closed, and
// the call returns once the peer printed its first line.
PeerResult runPeer(const std::vector<std::string>& args,
                   const std::vector<std::pair<const char*, const char*>>& env,
                   int* keepOpen = nullptr, pid_t* keptPid = nullptr) {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);  // messages are part of what a peer says
        dup2(in[0], 0);
        close(out[0]), close(out[1]), close(in[0]), close(in[1]);
        for (auto& [name, value] : env) value ? setenv(name, value, 1) : unsetenv(name);
        std::vector<char*> argv;
        std::string self = "/proc/self/exe", peer = "--peer";
        argv.push_back(self.data());
        argv.push_back(peer.data());
        std::vector<std::string> copies = args;
        for (auto& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    PeerResult result;
    char buffer[256];
    ssize_t n;
    if (keepOpen) {
        *keepOpen = in[1];
        *keptPid = pid;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
            result.output.append(buffer, static_cast<size_t>(n));
            if (result.output.find('\n') != std::string::npos) break;
        }
        close(out[0]);
        result.status = 0;
        return result;
    }
    close(in[1]);
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TEST(DesktopScreen, CreatedOnceSharedAndKeptWhenItsCreatorLeaves) {
    // A machine of its own, held open by a keeper, so the first asker is a peer.
    const std::string machine = testMachine + "-shared";
    int keeperInput = -1;
    pid_t keeper = 0;
    PeerResult kept =
        runPeer({"keep"}, {{"PLATFORM_MACHINE", machine.c_str()}}, &keeperInput, &keeper);
    ASSERT_EQ(kept.output, "ready\n");

    PeerResult created = runPeer({"create", "7"}, {{"PLATFORM_MACHINE", machine.c_str()},
                                                   {"PLATFORM_SCREEN", "300x20:R565:608"}});
    ASSERT_EQ(created.status, 0);
    unsigned long address = 0;
    unsigned width = 0, height = 0, pitch = 0;
    char fourcc[8] = {};
    ASSERT_EQ(std::sscanf(created.output.c_str(), "%lu %u %u %u %4s", &address, &width, &height,
                          &pitch, fourcc),
              5)
        << created.output;
    EXPECT_EQ(width, 300u);
    EXPECT_EQ(height, 20u);
    EXPECT_EQ(pitch, 608u);
    EXPECT_STREQ(fourcc, "R565");
    EXPECT_GE(address, platform::kArenaBase);
    EXPECT_LT(address + pitch * height, platform::kArenaBase + platform::kArenaSize);

    // The creator has gone; a later process with other settings finds the same pixels.
    PeerResult checked =
        runPeer({"check", "7", std::to_string(address)},
                {{"PLATFORM_MACHINE", machine.c_str()}, {"PLATFORM_SCREEN", "1024x768:BGR4"}});
    EXPECT_EQ(checked.status, 0) << "4: other address, 5: other contents";
    close(keeperInput);
    waitpid(keeper, nullptr, 0);
}

TEST(DesktopScreen, BadSettingsGiveNoSurfaceAndNameTheVariable) {
    const std::pair<const char*, const char*> cases[] = {
        {"PLATFORM_SCREEN", "640x480:R555"},
        {"PLATFORM_SCREEN_ACCESS", "sometimes"},
        {"PLATFORM_DIVE_INPUTS", "BGR4,YUV9"},
    };
    int n = 0;
    for (const auto& [variable, value] : cases) {
        const std::string machine = testMachine + "-bad" + std::to_string(n++);
        PeerResult r = runPeer({"bad"}, {{"PLATFORM_MACHINE", machine.c_str()}, {variable, value}});
        EXPECT_EQ(r.status, 0) << variable << "=" << value << " still gave a surface";
        EXPECT_NE(r.output.find(variable), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(value), std::string::npos) << r.output;
    }
}

TEST(DesktopScreen, DefaultSurfaceIsWholeAndStable) {
    const platform::ScreenSurface* s = platform::desktopScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, platform::desktopScreen());
    EXPECT_EQ(platform::fourccText(s->fourcc), "BGR4");
    EXPECT_EQ(s->bitsPerPixel, 32u);
    EXPECT_EQ(s->width, 1024u);
    EXPECT_EQ(s->height, 768u);
    EXPECT_EQ(s->pitchBytes, s->width * 4);
    EXPECT_TRUE(s->directAccess);
    EXPECT_FALSE(s->bankSwitched);
    // Every byte is there and writable.
    const size_t bytes = static_cast<size_t>(s->pitchBytes) * s->height;
    std::memset(s->pixels, 0x5A, bytes);
    EXPECT_EQ(s->pixels[bytes - 1], 0x5A);
    // The machine's record describes it for every other process.
    const platform::DisplayState& d = platform::machine()->display;
    EXPECT_EQ(d.screenAddress, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(s->pixels)));
    EXPECT_EQ(d.screenWidth, s->width);
    EXPECT_EQ(d.screenPitchBytes, s->pitchBytes);
}

TEST(DesktopScreen, ConcurrentFirstCallsAgree) {
    std::vector<std::thread> threads;
    std::atomic<const platform::ScreenSurface*> seen[8] = {};
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = platform::desktopScreen(); });
    for (auto& t : threads) t.join();
    for (auto& slot : seen) EXPECT_EQ(slot.load(), seen[0].load());
}

TEST(DesktopScreen, MarkScreenChangedWakesAWaiter) {
    std::atomic<uint32_t>* counter = platform::screenChangeCounter();
    ASSERT_NE(counter, nullptr);
    const uint32_t before = counter->load();
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        // Waits at most 20 s; a missed wake-up shows as a time-out.
        auto result = platform::waitWord(*counter, before, platform::Deadline::after(20000));
        woke = result == platform::WaitResult::Changed && counter->load() != before;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform::markScreenChanged();
    waiter.join();
    EXPECT_TRUE(woke);
}

TEST(DesktopScreen, ChangesFromAnotherProcessAreCounted) {
    std::atomic<uint32_t>* counter = platform::screenChangeCounter();
    const uint32_t before = counter->load();
    const platform::ScreenSurface* s = platform::desktopScreen();
    PeerResult r = runPeer({"create", "3"}, {});  // same machine: fills our surface
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(counter->load(), before);
    EXPECT_EQ(s->pixels[12345], pattern(12345, 3));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--peer") == 0) return peerMain(argc, argv);
    // Default screen settings for the test process itself.
    testMachine = testing_support::useOwnMachine("desktop-screen-test",
                                                 testing_support::MachineOptions()
                                                     .set("PLATFORM_SCREEN", nullptr)
                                                     .set("PLATFORM_SCREEN_ACCESS", nullptr)
                                                     .set("PLATFORM_DIVE_INPUTS", nullptr))
                      .machine;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
