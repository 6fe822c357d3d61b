// KAVRITH_INIT and KAVRITH_CLOSE: a client's link to the server, and the answer every request
// gets.
#include <platform/dos.h>
#include <platform/mgl.h>
#include <zentravo/scope_exit.h>

#include <cstdio>
#include <cstring>

#include "notifications.h"
#include "requests.h"
#include "server_log.h"
#include "shared_mappings.h"

namespace kavrith {
namespace {

// MGL_init and MGL_exit run with the whole process at the highest priority.
void raisePriority() {
    DosSetPriority(PRTYS_PROCESS, PRTYC_TIMECRITICAL, 31, 0);
}
void regularPriority() {
    DosSetPriority(PRTYS_PROCESS, PRTYC_REGULAR, 0, 0);
}

// A name from the record, cut at its field's end when the client left no terminator.
struct Name {
    char text[kKavrithNameSize + 1];
};
Name nameFrom(const char (&field)[kKavrithNameSize]) {
    Name name{};
    std::memcpy(name.text, field, kKavrithNameSize);
    name.text[kKavrithNameSize] = '\0';
    return name;
}

// The answer fields of a KAVRITH_INIT that failed after the record was mapped.
void markInitFailed(Kavrith_packet* record) {
    record->notifyQueue = 0;
    record->init.listenerQueueName[0] = '\0';
}

enum class Wait { forFront, never };

// Gives the mode's display context and MGL's hold on the screen back, under the lock that
// mode switches take. With Wait::never it does not wait for that lock: while the session is in
// the background its switch-away holds the lock until the session is back in front, which may
// never happen, and the display is given back in the background then.
void releaseDisplay(CommandLoop& loop, Wait wait = Wait::forFront) {
    ModeSwitchLock& modeLock = loop.switched.modeLock;
    bool held = true;
    if (wait == Wait::forFront)
        modeLock.request();
    else
        held = modeLock.tryRequest();
    if (loop.display) MGL_destroyDC(loop.display);
    loop.display = nullptr;
    raisePriority();
    MGL_exit();
    regularPriority();
    if (held) modeLock.release();
}

// KAVRITH_CLOSE, and the close of a client that has gone.
void closeLink(CommandLoop& loop, const Request& request, Wait wait) {
    releaseDisplay(loop, wait);
    logLine("Shutdown received!\n");

    // Frame buffers the client never detached go with it.
    for (const BufferContext& context : loop.buffers.takeAll(request.address)) {
        MGL_destroyDC(context.dc);
        unmapShared(context.address);
    }
    const ClientLink link = *request.client;
    loop.clients.remove(request.address);
    DosCloseQueue(link.notifyQueue);
    DosPostEventSem(link.replySem);
    DosCloseEventSem(link.replySem);
    loop.switched.modeLock.close();

    if (--loop.clientCount <= 0) loop.running = false;
    unmapShared(request.address);
}

// A record initialised again stays one client: what its earlier KAVRITH_INIT took (the handles,
// one use of the record's mapping, MGL and the display, the count of clients) is given up
// before the new one, so that its KAVRITH_CLOSE ends it and nothing stays open. Its frame
// buffers stay attached to the record.
void releaseEarlierInit(CommandLoop& loop, const ClientLink& earlier) {
    const ClientLink link = earlier;
    releaseDisplay(loop);
    loop.switched.modeLock.close();
    loop.clients.remove(link.record);
    DosCloseQueue(link.notifyQueue);
    DosCloseEventSem(link.replySem);
    --loop.clientCount;
    unmapShared(link.record);
    logLine("Client at %lx initialised again.\n", static_cast<unsigned long>(link.record));
}

}  // namespace

void answer(const Request& request) {
    if (request.client) DosPostEventSem(request.client->replySem);
}

void handleInit(CommandLoop& loop, const Request& request) {
    if (const ClientLink* earlier = loop.clients.find(request.address))
        releaseEarlierInit(loop, *earlier);
    loop.display = nullptr;  // a display context of an earlier client is left as it is
    logLine("Init received!  Shared data at %lx\n", static_cast<unsigned long>(request.address));
    APIRET rc = mapShared(request.address, sizeof(Kavrith_packet));
    if (rc) {
        logLine("Could not get the shared memory block.  RC=%ld.", static_cast<long>(rc));
        return;
    }
    auto* record = reinterpret_cast<Kavrith_packet*>(static_cast<uintptr_t>(request.address));
    const Name semName = nameFrom(record->init.wakeupSemName);
    const Name queueName = nameFrom(record->init.listenerQueueName);

    ClientLink link{request.address, 0, 0, 0};
    // A step that fails from here on gives back what the earlier ones took: the record is marked
    // failed before the client is woken (once its semaphore is open), then the mapping goes.
    zentravo::ScopeExit undo([&] {
        markInitFailed(record);
        if (link.replySem) {
            DosPostEventSem(link.replySem);
            DosCloseEventSem(link.replySem);
        }
        unmapShared(request.address);
    });
    HEV replySem = 0;
    rc = DosOpenEventSem(semName.text, &replySem);
    if (rc) {
        logLine("Server could not open the client's event semaphore!  Error %ld.\n",
                static_cast<long>(rc));
        return;
    }
    link.replySem = replySem;
    record->replySem = link.replySem;
    logLine("Client wakeup semaphore %s was opened successfully.\n", semName.text);

    rc = DosOpenQueue(&link.pid, &link.notifyQueue, queueName.text);
    if (rc) {
        logLine("Server could not open the client's listener queue!  Error %ld.\n",
                static_cast<long>(rc));
        return;
    }
    record->notifyQueue = link.notifyQueue;
    logLine("Client queue %s has been opened.\n", queueName.text);
    loop.switched.notifyQueue.store(link.notifyQueue);

    raisePriority();
    const bool mglReady = MGL_init(".", nullptr);
    if (!mglReady) MGL_fatalError(MGL_errorMsg(MGL_result()));
    regularPriority();
    if (!mglReady) return;
    undo.dismiss();
    logLine("MGL_init succeeded.\n");
    MGL_checkIdentityPalette(0);
    ++loop.clientCount;
    loop.clients.add(link);
    loop.switched.inFront.store(true);

    rc = notifyClient(loop.switched.notifyQueue.load(), KAVRITH_NOTIFY_SWITCH, 1);
    if (rc)
        std::snprintf(record->init.listenerQueueName, kKavrithNameSize, "rc = %d",
                      static_cast<int>(rc));
    // The lock is ours and cannot fail to exist, so there is no creation error to log.
    loop.switched.modeLock.create();
    DosPostEventSem(link.replySem);
}

void handleClose(CommandLoop& loop, const Request& request) {
    closeLink(loop, request, Wait::forFront);
}

void closeGoneClient(CommandLoop& loop, const Request& request) {
    closeLink(loop, request, Wait::never);
}

}  // namespace kavrith
