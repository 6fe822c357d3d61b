// The server process the link uses: the session this library started, or the one it found
// holding the command queue and took on, and ending that session when the link is given up on
// it, so that no server is left running that nobody uses.
#include <platform/dos.h>
#include <platform/machine.h>

#include <mutex>
#include <utility>

#include "link/server_link.h"
#include "state/client.h"

namespace zentravo {

namespace {

struct ServerProcess {
    ULONG session = 0;
    PID pid = 0;
};

// The server this library started, if it still runs.
struct StartedServer {
    std::mutex lock;
    ServerProcess process;  // under lock
};
StartedServer startedServer;

}  // namespace

ULONG sessionOfProcess(PID pid) {
    if (!pid) return 0;
    for (const auto& s : platform::listSessions())
        if (s.running && s.id != 0 && s.pid == pid) return s.id;
    return 0;
}

void useServer(ULONG session, PID pid) {
    const std::lock_guard lock(startedServer.lock);
    startedServer.process = ServerProcess{session, pid};
}

void endServer() {
    ServerProcess server;
    {
        const std::lock_guard lock(startedServer.lock);
        server = std::exchange(startedServer.process, ServerProcess{});
    }
    // Only while the session still runs the process it ran then: the id of a session that has
    // ended may since have been given to another program.
    if (!server.session || sessionOfProcess(server.pid) != server.session) return;
    kvcLog("Ending Kavrith (session %lu).\n", static_cast<unsigned long>(server.session));
    if (const APIRET rc = DosStopSession(STOP_SESSION_SPECIFIED, server.session); rc != NO_ERROR)
        kvcLog("DosStopSession returned %lu.\n", static_cast<unsigned long>(rc));
}

}  // namespace zentravo
