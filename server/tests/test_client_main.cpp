// kavrith_test_client: a client process for the tests of a client that dies. It links to the
// server under the class name it is given, sets a 64 x 48 x 32 mode, attaches a frame and
// presents it, writes "linked" to its standard output and waits to be killed. Exit status 1 when
// a step failed.
#include <platform/dos.h>
#include <unistd.h>

#include <cstdio>

#include "protocol_client.h"

int main(int argc, char** argv) {
    using namespace server_test;
    if (argc != 2) return 2;
    ProtocolClient client(argv[1]);
    void* frame = nullptr;
    if (!client.ready() || !client.init() || !client.setMode(64, 48, 32) ||
        DosAllocSharedMem(&frame, nullptr, 64 * 48 * 4,
                          PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GETTABLE) != NO_ERROR)
        return 1;
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame));
    const uint32_t dc = client.attach(address, 64, 48, 32);
    if (!dc || !client.blit(dc, 0, 0, 64, 48, 0, 0)) return 1;
    std::puts("linked");
    std::fflush(stdout);
    for (;;) pause();
}
