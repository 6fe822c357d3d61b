// kavrith: the full-screen server. Owns the system's command queue and carries out the
// requests of the client libraries until its last client has closed.
#include <kavrith/protocol.h>
#include <platform/dos.h>
#include <zentravo/program_options.h>

#include "command_loop.h"
#include "server_log.h"
#include "steps.h"

namespace {

// Command-line options are answered first, so a run that only prints help opens no log and creates
// no queue. A normal start opens the log, creates the command queue and stays in the command loop
// until that returns, then closes the queue and the log.
const char kHelp[] =
    "usage: kavrith [--help | --version]\n\n"
    "The Zentravo full-screen server. The Zentravo library starts it in a full-screen session of\n"
    "its own when a game switches to full screen; it is not meant to be started by hand. It\n"
    "serves every client on its machine (PLATFORM_MACHINE) and ends when the last one closes.\n"
    "Its log goes to kavrith.log in the current folder.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace kavrith;
    // A status of zero or more is the exit code; a negative one lets the server start.
    if (const int status = zentravo::answerStandardOptions(argc, argv, "kavrith", kHelp);
        status >= 0)
        return status;
    openLog();
    reachStart();
    HQUEUE commandQueue = 0;
    APIRET rc = DosCreateQueue(&commandQueue, QUE_FIFO, KAVRITH_COMMAND_QUEUE);
    // The queue's name also keeps the server single: a second one stops here, before it reads any
    // request.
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
