// The real kavrith driven over the protocol: a whole link in order, a second server, modes that
// do not exist or cannot be made, two clients, an unknown code, and requests that name memory
// or contexts the server never handed out.
#include <gtest/gtest.h>
#include <platform/dos.h>
#include <sys/stat.h>

#include <vector>

#include "protocol_client.h"
#include "server_process.h"

namespace {

using namespace server_test;

const bool kEntered = [] {
    enterMachine("server-link", "64x48x8,64x48x32,96x72x32,80x60x32");
    setenv("PLATFORM_FS_FAILING_MODES", "80x60x32", 1);
    return true;
}();

// A block of shared memory the test frees at its end.
struct SharedBlock {
    void* address = nullptr;
    explicit SharedBlock(ULONG size,
                         ULONG flags = PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GETTABLE) {
        DosAllocSharedMem(&address, nullptr, size, flags);
    }
    ~SharedBlock() {
        if (address) DosFreeMem(address);
    }
    uint32_t word() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }
};

class ServerLink : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.started());
        ASSERT_TRUE(client.ready()) << "the server made no command queue";
    }
    ServerSession server;
    ProtocolClient client{"LinkTest"};
};

// A record initialised twice is still one client: its one KAVRITH_CLOSE ends the server, and
// each request is answered once.
TEST_F(ServerLink, SecondInitOfTheSameRecordStaysOneClient) {
    ASSERT_TRUE(client.init());
    ASSERT_TRUE(client.init());
    ASSERT_TRUE(client.setMode(64, 48, 32)) << "the display is the client's";
    ASSERT_TRUE(client.request(KAVRITH_CLOSE));
    EXPECT_EQ(client.surplusPosts(), 0);
    EXPECT_TRUE(server.waitForEnd()) << "the server still counts an earlier client";
    EXPECT_TRUE(logHas("Last client has exitted."));
}

// A KAVRITH_INIT that fails half-way (the client's listener queue is gone) is answered with the
// record marked failed, and leaves nothing counted: the next client's close ends the server.
TEST_F(ServerLink, AnInitThatFailsHalfWayIsAnsweredAndNotCounted) {
    client.closeListener();
    ASSERT_TRUE(client.request(KAVRITH_INIT)) << "the client is woken although the init failed";
    EXPECT_EQ(client.record().notifyQueue, 0u);
    EXPECT_EQ(client.record().init.listenerQueueName[0], '\0');
    EXPECT_TRUE(logHas("Server could not open the client's listener queue!"));
    EXPECT_EQ(client.surplusPosts(), 0);

    ProtocolClient other{"LinkTestOther"};
    ASSERT_TRUE(other.ready());
    ASSERT_TRUE(other.init());
    ASSERT_TRUE(other.request(KAVRITH_CLOSE));
    EXPECT_TRUE(server.waitForEnd()) << "the failed init was counted as a client";
}

TEST_F(ServerLink, WholeLinkInOrderEndsTheServer) {
    ASSERT_TRUE(client.init());
    EXPECT_NE(client.record().notifyQueue, 0u);
    EXPECT_NE(client.record().replySem, 0u);
    ASSERT_TRUE(client.setMode(64, 48, 32));
    SharedBlock frame(64 * 48 * 4);
    const uint32_t dc = client.attach(frame.word(), 64, 48, 32);
    EXPECT_NE(dc, 0u);
    client.send(KAVRITH_POLL_INPUT, 0);
    client.send(KAVRITH_SET_PALETTE);
    ASSERT_TRUE(client.blit(dc, 0, 0, 64, 48, 0, 0));
    ASSERT_TRUE(client.stretch(dc, 0, 0, 32, 24, 0, 0, 64, 48));
    client.record().state.mouseX = 10;
    client.record().state.mouseY = 20;
    client.send(KAVRITH_SET_MOUSE_POS);
    client.record().blit.bufferDC = dc;
    ASSERT_TRUE(client.request(KAVRITH_DETACH_BUFFER));
    ASSERT_TRUE(client.request(KAVRITH_DESTROY_DISPLAY));
    ASSERT_TRUE(client.request(KAVRITH_CLOSE));
    EXPECT_EQ(client.surplusPosts(), 0) << "one post per answered request, none for the poll";
    ASSERT_TRUE(server.waitForEnd());

    const std::vector<std::string> expected = {
        "Init received!  Shared data at ",
        "Client wakeup semaphore \\SEM32\\KAVRITH_PM_WAKEUP_LinkTest was opened successfully.",
        "Client queue \\QUEUES\\KAVRITH_CLIENT_LISTENER_LinkTest has been opened.",
        "MGL_init succeeded.",
        "Received request to init video mode (64x48 32bpp).",
        "Attempting to find the mode.",
        "Mode was found.  Attempting to create display.",
        "Display created.",
        "Setting video mode switch callback and waking up client.",
        "Done with video mode init.",
        "Shutdown received!",
        "Last client has exitted.  Shutting down server.",
    };
    const auto log = serverLog();
    ASSERT_EQ(log.size(), expected.size()) << "log has " << log.size() << " lines";
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(log[i].rfind(expected[i], 0), 0u) << "line " << i << ": " << log[i];
}

TEST_F(ServerLink, SecondServerIsRefusedAndTheFirstGoesOn) {
    ASSERT_TRUE(client.init());
    mkdir("second", 0700);
    EXPECT_EQ(runServerIn("second"), 1);
    EXPECT_EQ(serverLog("second"), std::vector<std::string>{"This service is already running!?!"});
    EXPECT_TRUE(client.setMode(64, 48, 32)) << "the first server still answers";
    ASSERT_TRUE(client.request(KAVRITH_CLOSE));
    EXPECT_TRUE(server.waitForEnd());
}

TEST_F(ServerLink, ModesThatCannotBeSet) {
    ASSERT_TRUE(client.init());
    struct Case {
        int32_t width, height, depth;
        uint32_t flags;
        const char* line;
    };
    const Case cases[] = {
        {123, 45, 32, 0, "Couldn't find mode 123 x 45 32bpp."},
        {64, 48, 24, 0, "Couldn't find mode 64 x 48 24bpp."},
        {80, 60, 32, 0, "==> "},  // listed as failing: found, but not created
        {80, 60, 32, 0xFFFFFFFE, "==> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        client.record().mode = {c.width, c.height, c.depth, c.flags};
        ASSERT_TRUE(client.request(KAVRITH_SET_MODE)) << "a refused mode is still answered";
        EXPECT_EQ(client.record().mode.modeFlags, 0u);
        EXPECT_TRUE(waitForLog(c.line));
    }
    EXPECT_TRUE(logHas("Display creation failed.  Reason reported by MGL:"));
    EXPECT_TRUE(logHas("Waking up client."));
    // The failed creation left no display: a blit has nothing to draw on and is still answered.
    EXPECT_TRUE(client.blit(0, 0, 0, 8, 8, 0, 0));

    // A custom mode asked for with other bits set: the answer is bit 0 alone.
    client.record().mode = {100, 70, 32, 0xFFFFFFFF};
    ASSERT_TRUE(client.request(KAVRITH_SET_MODE));
    EXPECT_EQ(client.record().mode.modeFlags, KAVRITH_MODE_SET);
    EXPECT_TRUE(logHas("Custom mode creation attempted."));
    EXPECT_TRUE(client.request(KAVRITH_CLOSE));
    EXPECT_TRUE(server.waitForEnd());
}

TEST_F(ServerLink, TwoClientsAreCountedAndTheSecondCloseEndsIt) {
    ProtocolClient second("SecondClientName");
    ASSERT_TRUE(client.init());
    ASSERT_TRUE(second.init());
    ASSERT_TRUE(client.request(KAVRITH_CLOSE));
    EXPECT_FALSE(server.waitForEnd(0ms));
    EXPECT_TRUE(second.request(KAVRITH_DESTROY_DISPLAY)) << "the server still runs";
    EXPECT_TRUE(logHas("Client queue \\QUEUES\\KAVRITH_CLIENT_LISTENER_SecondClie has"));
    ASSERT_TRUE(second.request(KAVRITH_CLOSE));
    EXPECT_TRUE(server.waitForEnd());
    EXPECT_TRUE(logHas("Last client has exitted."));
}

TEST_F(ServerLink, UnknownCodeEndsTheServerWithoutAnAnswer) {
    ASSERT_TRUE(client.init());
    client.start(11);
    ASSERT_TRUE(server.waitForEnd());
    EXPECT_TRUE(logHas("UNKNOWN QUEUE COMMAND!"));
    EXPECT_FALSE(client.awaitAnswer(0ms));
}

TEST_F(ServerLink, MemoryAndContextsNotHandedOutAreRefused) {
    // A record that is no shared block: logged, untouched, not answered; the server goes on.
    int onTheStack = 0;
    client.send(KAVRITH_INIT, 0x5ABC0000);
    client.send(KAVRITH_INIT, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&onTheStack)));
    ASSERT_TRUE(client.init());
    EXPECT_TRUE(logHas("Could not get the shared memory block.  RC=487."));

    // Requests naming a record that was never initialised are ignored, never followed.
    SharedBlock stranger(sizeof(Kavrith_packet));
    client.send(KAVRITH_SET_MODE, stranger.word());
    client.send(KAVRITH_BLIT, 0x12345678);
    client.send(KAVRITH_CLOSE, 0);

    ASSERT_TRUE(client.setMode(64, 48, 32));
    SharedBlock small(64 * 1024);
    SharedBlock privateBlock(64 * 48 * 4, PAG_COMMIT | PAG_READ | PAG_WRITE);
    SharedBlock frame(64 * 48 * 4);
    struct Case {
        uint32_t address;
        int32_t width, height, depth;
    };
    const Case refused[] = {
        {0x5ABC0000, 64, 48, 32},           // no block
        {privateBlock.word(), 64, 48, 32},  // not gettable
        {frame.word() + 4096, 64, 48, 32},  // inside a block, not its start
        {small.word(), 640, 480, 32},       // the block is smaller than the frame
        {small.word(), 129, 128, 32},       // one column more than the block holds
        {frame.word(), 64, 48, 12},         // no such depth
        {frame.word(), 64, 48, -8},        {frame.word(), 0, 48, 32},
        {frame.word(), 64, -48, 32},       {frame.word(), 0x7FFFFFFF, 0x7FFFFFFF, 32},
        {frame.word(), 65536, 65536, 32},  // multiplies to 0 in 32 bits
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << std::dec << " " << c.width
                                        << "x" << c.height << "x" << c.depth);
        EXPECT_EQ(client.attach(c.address, c.width, c.height, c.depth), 0u);
    }
    EXPECT_TRUE(logHas("Could not get the shared memory block for video buffer.  RC="));
    EXPECT_NE(client.attach(small.word(), 128, 128, 32), 0u) << "exactly a block's size fits";

    // bufferDC values the server never handed out, or handed to another client.
    const uint32_t dc = client.attach(frame.word(), 64, 48, 32);
    ASSERT_NE(dc, 0u);
    ProtocolClient other("OtherClient");
    ASSERT_TRUE(other.init());
    for (uint32_t bad : {dc + 1000, 0xFFFFFFFFu, dc ^ 0x80000000u}) {
        EXPECT_TRUE(client.blit(bad, 0, 0, 64, 48, 0, 0));
        EXPECT_TRUE(client.stretch(bad, 0, 0, 64, 48, 0, 0, 64, 48));
        client.record().blit.bufferDC = bad;
        EXPECT_TRUE(client.request(KAVRITH_DETACH_BUFFER));
    }
    other.record().blit.bufferDC = dc;
    EXPECT_TRUE(other.request(KAVRITH_DETACH_BUFFER));
    EXPECT_TRUE(other.blit(dc, 0, 0, 64, 48, 0, 0));
    EXPECT_TRUE(waitForLog("Video buffer context"));

    // The owner's handle still works until it is detached, and not after.
    EXPECT_TRUE(client.blit(dc, 0, 0, 64, 48, 0, 0));
    client.record().blit.bufferDC = dc;
    EXPECT_TRUE(client.request(KAVRITH_DETACH_BUFFER));
    EXPECT_TRUE(client.blit(dc, 0, 0, 64, 48, 0, 0));
    EXPECT_EQ(client.surplusPosts(), 0);
    EXPECT_TRUE(other.request(KAVRITH_CLOSE));
    EXPECT_TRUE(client.request(KAVRITH_CLOSE));
    EXPECT_TRUE(server.waitForEnd());
}

}  // namespace
