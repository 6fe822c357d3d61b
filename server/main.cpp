// kavrith: the full-screen server. Owns the system's command queue and carries out the
// requests of the client libraries until its last client has closed.
#include <kavrith/protocol.h>
#include <platform/dos.h>

#include "command_loop.h"
#include "fault_hook.h"
#include "server_log.h"

int main() {
    using namespace kavrith;
    openLog();
    reachStep("start");
    HQUEUE commandQueue = 0;
    APIRET rc = DosCreateQueue(&commandQueue, QUE_FIFO, KAVRITH_COMMAND_QUEUE);
    if (rc == ERROR_QUE_DUPLICATE) {
        logLine("This service is already running!?!\n");
        closeLog();
        return 1;
    }
    if (rc) {
        logLine("Error %ld creating command queue.\n", static_cast<long>(rc));
        closeLog();
        return 1;
    }
    runCommandLoop(commandQueue);
    DosCloseQueue(commandQueue);
    logUnflushed("Last client has exitted.  Shutting down server.\n");
    closeLog();
    return 0;
}
