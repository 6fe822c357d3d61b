// A session whose window cannot be opened, because another process of the machine hosts the
// desktop: KVC_init still returns, with result 4, the display thread ends by itself after its
// teardown, and KVC_waitForShutdown and KVC_shutdown return and leave the record zeroed.
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>

#include "session_test_support.h"

extern char** environ;

namespace {

using namespace session_test;

// Run as the desktop's host: take the desktop, say so on stdout, and keep it until the test
// closes stdin (or dies).
const bool kHost = [] {
    if (!std::getenv("SESSION_TEST_HOST_DESKTOP")) return false;
    if (!WinInitialize(0)) _exit(2);
    if (write(1, "R", 1) != 1) _exit(3);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    _exit(0);
}();

const std::string kFolder = enterMachine("session-no-window", nullptr);

class Host {
  public:
    bool start() {
        int toChild[2], fromChild[2];
        if (pipe(toChild) || pipe(fromChild)) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        setenv("SESSION_TEST_HOST_DESKTOP", "1", 1);
        char self[] = "/proc/self/exe";
        char* argv[] = {self, nullptr};
        const int rc = posix_spawn(&pid_, self, &actions, nullptr, argv, environ);
        unsetenv("SESSION_TEST_HOST_DESKTOP");
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        keep_ = toChild[1];
        if (rc != 0) return false;
        pollfd ready{fromChild[0], POLLIN, 0};
        char c = 0;
        const bool ok = poll(&ready, 1, 20000) == 1 && read(fromChild[0], &c, 1) == 1 && c == 'R';
        close(fromChild[0]);
        return ok;
    }
    ~Host() {
        if (keep_ >= 0) close(keep_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

  private:
    pid_t pid_ = -1;
    int keep_ = -1;
};

TEST(SessionWithoutWindow, StartReturnsAndTheSessionEnds) {
    Host host;
    ASSERT_TRUE(host.start());
    const ClientEvents events{};
    for (bool waitForIt : {true, false}) {
        SCOPED_TRACE(waitForIt ? "KVC_waitForShutdown" : "KVC_shutdown");
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(KVC_init(320, 200, 32, 2, 0, 0, 319, 199, &events, "NoWindow", "No window",
                           nullptr, 60, 0, 0),
                  4);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        // The display thread may still be tearing down: read the handles as whole words.
        EXPECT_EQ(std::atomic_ref(KVC_clientState()->hwndClient).load(), 0u);
        EXPECT_EQ(std::atomic_ref(KVC_clientState()->hwndFrame).load(), 0u);
        EXPECT_EQ(waitForIt ? KVC_waitForShutdown() : KVC_shutdown(), 0);
        EXPECT_TRUE(recordIsZero());
        const std::vector<std::string> lines = logLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "Closing timing semaphores.");
        EXPECT_EQ(lines.back(), "Finished.  Closing debug file.");
        EXPECT_EQ(
            std::count(lines.begin(), lines.end(), "Entering message queue loop in PM thread."), 0);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Could not initialize PM for the window."),
                  1);
    }
}

}  // namespace
