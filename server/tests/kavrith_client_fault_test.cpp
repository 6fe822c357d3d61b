// A client killed while its mode is in front, or while the desktop is: the server notices, lets
// go of what the client held (its record, its frame, the display) and gives the screen back to
// the desktop; it ends when that was its last client and goes on serving the others otherwise.
#include <gtest/gtest.h>
#include <platform/dos.h>
#include <platform/machine.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <testing/program_directory.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "protocol_client.h"
#include "server_process.h"

extern char** environ;

namespace {

using namespace server_test;

const bool kEntered = [] {
    enterMachine("server-client-fault", "64x48x32");
    return true;
}();

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// kavrith_test_client, started beside this test program; linked() waits for its word that the
// link, the mode and the frame are up.
class ChildClient {
  public:
    explicit ChildClient(const char* className) {
        std::string program = testing_support::programDirectory() + "/kavrith_test_client";
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {program.data(), const_cast<char*>(className), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = fdopen(out[0], "r");
    }
    ~ChildClient() {
        kill();
        if (output_) fclose(output_);
    }
    bool linked() {
        char line[32] = {};
        return pid_ && output_ && fgets(line, sizeof line, output_) &&
               std::string(line) == "linked\n";
    }
    // Kills the process and collects it, so that it is gone rather than a zombie.
    void kill() {
        if (!pid_) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

  private:
    pid_t pid_ = 0;
    FILE* output_ = nullptr;
};

TEST(ClientKilled, TheLastClientKilledInFullScreenEndsTheServerAndFreesWhatItHeld) {
    const platform::ObjectCounts before = platform::machineObjectCounts();
    std::optional<ServerSession> server(std::in_place);
    ASSERT_TRUE(server->started());
    ChildClient child("Killed");
    ASSERT_TRUE(child.linked());
    EXPECT_EQ(platform::foregroundSession(), server->session());

    child.kill();
    EXPECT_TRUE(waitForLog("Client at "));
    EXPECT_TRUE(server->waitForEnd());
    EXPECT_TRUE(logHas("Last client has exitted.  Shutting down server."));
    EXPECT_EQ(platform::foregroundSession(), 0u);
    // The child's record, frame, semaphores and queue, and the server's own objects, are gone.
    platform::ObjectCounts after;
    EXPECT_TRUE(waitFor([&] { return (after = platform::machineObjectCounts()) == before; }))
        << "blocks " << after.blocks << "/" << before.blocks << ", event sems " << after.eventSems
        << "/" << before.eventSems << ", mutex sems " << after.mutexSems << "/" << before.mutexSems
        << ", queues " << after.queues << "/" << before.queues;
}

TEST(ClientKilled, TheLastClientKilledWithTheDesktopInFrontEndsTheServerInFiveSeconds) {
    std::optional<ServerSession> server(std::in_place);
    ASSERT_TRUE(server->started());
    ChildClient child("KilledBehind");
    ASSERT_TRUE(child.linked());
    // The server's session in the background: its switch-away holds the mode lock until the
    // session comes back to the front, which nothing will bring about now.
    ASSERT_EQ(DosSelectSession(0), NO_ERROR);
    ASSERT_TRUE(waitForLog("Video switch notification (0) sent."));

    child.kill();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    EXPECT_TRUE(waitForLog("Client at ", 5s));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    EXPECT_TRUE(server->waitForEnd(std::max(left, 0ms)));
    EXPECT_TRUE(logHas("Last client has exitted.  Shutting down server."));
    EXPECT_EQ(platform::foregroundSession(), 0u);
}

TEST(ClientKilled, AnotherClientIsStillServed) {
    ServerSession server;
    ASSERT_TRUE(server.started());
    ProtocolClient staying("Staying");
    ASSERT_TRUE(staying.ready());
    ASSERT_TRUE(staying.init());
    ChildClient child("KilledToo");
    ASSERT_TRUE(child.linked());

    child.kill();
    EXPECT_TRUE(waitForLog("Client at "));
    EXPECT_TRUE(waitFor([] { return platform::foregroundSession() == 0; }));
    EXPECT_FALSE(server.waitForEnd(0ms));

    // The server sets a mode and shows a frame for the client that stayed.
    ASSERT_EQ(DosSelectSession(server.session()), NO_ERROR);
    ASSERT_TRUE(staying.setMode(64, 48, 32));
    void* frame = nullptr;
    ASSERT_EQ(DosAllocSharedMem(&frame, nullptr, 64 * 48 * 4,
                                PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GETTABLE),
              NO_ERROR);
    const uint32_t dc =
        staying.attach(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame)), 64, 48, 32);
    EXPECT_NE(dc, 0u);
    EXPECT_TRUE(staying.blit(dc, 0, 0, 64, 48, 0, 0));
    staying.record().blit.bufferDC = dc;
    ASSERT_TRUE(staying.request(KAVRITH_DETACH_BUFFER));
    ASSERT_TRUE(staying.request(KAVRITH_CLOSE));
    EXPECT_TRUE(server.waitForEnd());
    DosFreeMem(frame);
}

}  // namespace
