// Opening the session: KVC_init and KVC_clientState.
#include <kavrith/protocol.h>
#include <platform/dos.h>

#include <cstring>

#include "device_input/joystick.h"
#include "state/client.h"
#include "state/frame_format.h"
#include "state/palette.h"
#include "state/session_memory.h"
#include "window/blitter_choice.h"
#include "window/session_lifecycle.h"
#include "window/window.h"

namespace zentravo {

namespace {

constexpr ULONG kDisplayThreadStack = 32768;

// What an earlier session left in the record: a session still running is ended first (as
// KVC_shutdown would), a start that failed gives back its log and semaphores, so zeroing the
// record orphans nothing.
void endEarlierSession() {
    waitForDisplayThread(true);
    finishSession();
    releaseEndedSession();
}

}  // namespace

extern "C" KVC_API ClientState* KVC_clientState(void) {
    return &mglclient;
}

extern "C" KVC_API int32_t KVC_init(int32_t width, int32_t height, int32_t depth,
                                    uint32_t formatFlags, int32_t x1, int32_t y1, int32_t x2,
                                    int32_t y2, const ClientEvents* events, const char* className,
                                    const char* windowTitle, const int32_t* modeList,
                                    uint32_t frameFlags, int32_t customModes, int32_t joystick) {
    endEarlierSession();
    std::memset(static_cast<void*>(&mglclient), 0, sizeof(mglclient));
    clearPalette();

    // The game's thread reads these while the display thread may close them at its end: each is
    // stored and read whole.
    HEV tick = 0, frameReady = 0;
    HMTX timing = 0;
    DosCreateEventSem(nullptr, &tick, 0, FALSE);
    DosCreateEventSem(nullptr, &frameReady, 0, FALSE);
    DosCreateMutexSem(nullptr, &timing, 0, FALSE);
    sharedStore(mglclient.tickSem, tick);
    sharedStore(mglclient.frameSem, frameReady);
    sharedStore(mglclient.timingMutex, timing);
    DosCreateMutexSem(nullptr, &sessionLocks.offsetMaps, 0, FALSE);

    storeViewport(x1, y1, x2, y2, width, height);
    kvcLogOpen();

    mglclient.customModes = customModes;
    mglclient.frameFlags = frameFlags;
    mglevents = events ? *events : ClientEvents{};
    storeSessionTexts(className, windowTitle, modeList);
    mglclient.frameFourcc = 0;
    mglclient.formatFlags = formatFlags;

    uint32_t fourcc = 0;
    if (!chooseFrameFourcc(depth, formatFlags, &fourcc)) return 1;
    mglclient.frameFourcc = fourcc;

    reportDiveCaps(0);
    kvcLog("Request to initialize video mode to %d x %d %dbpp.\n", width, height, depth);
    mglclient.frameWidth = width;
    mglclient.frameHeight = height;
    mglclient.frameDepth = depth;
    if (setupBlitter() != 0) return 2;
    sharedStore(mglclient.fullScreenActive, 0);

    // A frame buffer or packet that cannot be had, a display thread that cannot start or a
    // window that cannot be opened end the start with result 4 (the log says which): a client
    // that went on would draw into memory it does not have, or present to nobody.
    uint8_t* frame = allocateFrameBuffer(width, height, depth);
    void* packet = frame ? allocateShared(sizeof(Kavrith_packet)) : nullptr;
    if (!frame || !packet) {
        if (frame) DosFreeMem(frame);
        kvcLog("Could not allocate a video buffer of %d x %d %dbpp.\n", width, height, depth);
        return 4;
    }
    mglclient.frameBuffer = frame;
    mglclient.packet = packet;

    kvcLog("Starting PM Thread.\n");
    sharedStore(mglclient.presentSuspended, 1);
    TID tid = 0;
    if (!prepareDisplayThread() ||
        DosCreateThread(&tid, windowThread, 0, CREATE_READY, kDisplayThreadStack) != NO_ERROR) {
        kvcLog("Could not start the PM thread.\n");
        return 4;
    }
    sharedStore(mglclient.pmTid, tid);
    kvcLog("PM Thread ID = %ld.\n", static_cast<long>(tid));
    displayThreadGo();

    // Returns once the window is up, so the client finds hwndClient set, or once the display
    // thread has given up on it (its teardown has then closed the log).
    if (!waitDisplayThreadStarted()) return 4;
    if (joystick) openJoystickDriver();
    return 0;
}

}  // namespace zentravo
