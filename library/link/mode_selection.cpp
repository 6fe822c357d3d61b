// Choosing the full-screen mode: the negotiation over the client's mode list, handing the frame
// to the server, and the re-selection after the frame or the viewport changed.
#include <platform/dive.h>
#include <platform/dos.h>

#include "link/server_link.h"
#include "state/client.h"
#include "state/frame_format.h"
#include "state/mutex_hold.h"

namespace zentravo {

namespace {

struct Mode {
    int32_t width, height, depth;
    bool operator==(const Mode&) const = default;
};

// A mode fits when it holds the viewport and has at least the frame's depth.
bool fits(const Mode& mode) {
    const Viewport v = currentViewport();
    return mode.width >= v.x2 - v.x1 + 1 && mode.height >= v.y2 - v.y1 + 1 &&
           mode.depth >= mglclient.frameDepth;
}

// The first fitting mode of the list, or a width of 0 when none fits.
Mode firstFit() {
    const int32_t* list = mglclient.modeList;
    for (; list && list[0] != 0; list += 3) {
        const Mode mode{list[0], list[1], list[2]};
        if (fits(mode)) return mode;
    }
    return Mode{0, 0, 0};
}

Mode currentMode() {
    return Mode{sharedLoad(mglclient.fsWidth), sharedLoad(mglclient.fsHeight),
                sharedLoad(mglclient.fsDepth)};
}

// An 8-bit frame's palette goes to a newly set mode.
void sendPaletteForNewMode() {
    if (mglclient.frameDepth != 8) return;
    sharedStore(mglclient.paletteChanged, 1);
    postPaletteToServer();
}

// A request of the re-selection that was not answered: after a switch away the re-selection
// runs again on return; after a failure the link is down and nothing more is sent.
bool interrupted(CommandOutcome outcome) {
    if (outcome == CommandOutcome::answered || outcome == CommandOutcome::notSent) return false;
    if (outcome == CommandOutcome::abandoned) sharedStore(mglclient.reselectPending, 1);
    return true;
}

void clearModeFlags(Kavrith_packet* packet) {
    const MutexHold fields(sharedLoad(sessionLocks.serverRequest));
    packet->mode.modeFlags = 0;
}

void closeAfterFailedSelection() {
    sendServerClose();
    DosSelectSession(0);
    closeServerLink();
    // The session goes on in the window: the link is down and no request goes to the closed
    // queue; the next toggle starts a new server.
    sharedStore(mglclient.fullScreenActive, 0);
    sharedStore(sessionFlags.serverUp, 0);
    sharedStore(mglclient.reselectPending, 0);
    sharedStore(mglclient.presentSuspended, 0);
}

// The server answered the attach without a device context (it could not map or wrap the frame):
// the mode would stay black, so the link is closed as after a failed selection and the session
// goes on in the window.
void frameRefused() {
    kvcLog("Kavrith could not take the video buffer.\n");
    closeAfterFailedSelection();
}

}  // namespace

Negotiation negotiateMode() {
    Kavrith_packet* packet = serverRecord();
    clearModeFlags(packet);
    for (const int32_t* list = mglclient.modeList; list && list[0] != 0; list += 3) {
        const Mode mode{list[0], list[1], list[2]};
        if (!fits(mode)) continue;
        kvcLog("Attempting FS mode %d x %d %dbpp.\n", mode.width, mode.height, mode.depth);
        // Written and read back under the request's own lock (it nests): a present on the
        // display thread writes the same bytes.
        const MutexHold fields(sharedLoad(sessionLocks.serverRequest));
        packet->mode.modeWidth = mode.width;
        packet->mode.modeHeight = mode.height;
        packet->mode.modeDepth = mode.depth;
        packet->mode.modeFlags = mglclient.customModes ? KAVRITH_MODE_CUSTOM : 0;
        const CommandOutcome outcome =
            serverCommand(KAVRITH_SET_MODE, kKavrithRequestLength[KAVRITH_SET_MODE], packet);
        if (outcome == CommandOutcome::abandoned || outcome == CommandOutcome::failed)
            return Negotiation::interrupted;
        if (outcome == CommandOutcome::answered && (packet->mode.modeFlags & KAVRITH_MODE_SET)) {
            kvcLog("Success using FS mode %d x %d %dbpp.\n", mode.width, mode.height, mode.depth);
            sharedStore(mglclient.fsWidth, mode.width);
            sharedStore(mglclient.fsHeight, mode.height);
            sharedStore(mglclient.fsDepth, mode.depth);
            return Negotiation::taken;
        }
    }
    return Negotiation::none;
}

CommandOutcome attachFrameToServer(uint32_t* bufferDC) {
    *bufferDC = 0;
    Kavrith_packet* packet = serverRecord();
    const MutexHold fields(sharedLoad(sessionLocks.serverRequest));
    packet->attach.bufferAddress = mglclient.frameBuffer.value;
    packet->attach.bufferWidth = mglclient.frameWidth;
    packet->attach.bufferHeight = mglclient.frameHeight;
    // "BGR3" and "BGR4" frames keep their colours: the server swaps red and blue for them.
    const uint32_t fourcc = mglclient.frameFourcc;
    const bool blueFirst = fourcc == FOURCC_BGR3 || fourcc == FOURCC_BGR4;
    packet->attach.bufferDepth =
        static_cast<int32_t>(mglclient.frameDepth | (blueFirst ? KAVRITH_BUFFER_BGR : 0));
    const CommandOutcome outcome =
        serverCommand(KAVRITH_ATTACH_BUFFER, kKavrithRequestLength[KAVRITH_ATTACH_BUFFER], packet);
    if (outcome == CommandOutcome::answered) *bufferDC = packet->attach.bufferDC;
    return outcome;
}

void reselectServerMode() {
    const MutexHold hold(sharedLoad(sessionLocks.modeSwitch));
    Kavrith_packet* packet = serverRecord();
    if (!hold.held() || !packet) return;
    clearModeFlags(packet);
    const Mode current = currentMode();
    kvcLog("Current FS mode %d x %d %dbpp.\n", current.width, current.height, current.depth);
    const auto send = [packet](ULONG request) {
        return serverCommand(request, kKavrithRequestLength[request], packet);
    };

    const Mode first = firstFit();
    if (first.width != 0 && first == current) {
        kvcLog("Found FS mode %d x %d %dbpp.\n", first.width, first.height, first.depth);
        kvcLog("Full screen video mode change not needed.\n");
        uint32_t dc = 0;
        if (interrupted(send(KAVRITH_DETACH_BUFFER)) || interrupted(attachFrameToServer(&dc)))
            return;
        if (!dc) return frameRefused();
        sharedStore(mglclient.reselectPending, 0);
        sharedStore(mglclient.presentSuspended, 0);
        return;
    }

    if (interrupted(send(KAVRITH_DETACH_BUFFER)) || interrupted(send(KAVRITH_DESTROY_DISPLAY)))
        return;
    switch (negotiateMode()) {
        case Negotiation::interrupted:
            if (sharedLoad(sessionFlags.serverUp)) sharedStore(mglclient.reselectPending, 1);
            return;
        case Negotiation::none:
            closeAfterFailedSelection();
            return;
        case Negotiation::taken:
            break;
    }
    sendPaletteForNewMode();
    uint32_t dc = 0;
    if (interrupted(attachFrameToServer(&dc))) return;
    if (!dc) return frameRefused();
    sharedStore(mglclient.reselectPending, 0);
    sharedStore(mglclient.presentSuspended, 0);
}

}  // namespace zentravo
