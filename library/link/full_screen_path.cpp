// The full-screen path: a present puts the viewport and its place on the mode into the record
// and waits while the server copies it; the window underneath keeps following its own region
// and frame through the window's path, ready for the switch back.
#include "link/server_link.h"
#include "state/client.h"
#include "state/frame_format.h"
#include "state/mutex_hold.h"
#include "state/palette.h"
#include "state/presentation_path.h"

namespace zentravo {

namespace {

ULONG attachUnderneath() {
    return windowPath().attachFrame();
}
void regionOffUnderneath() {
    windowPath().regionOff();
}
bool regionChangedUnderneath(LONG n, const POINTL& at, const SWP& pos) {
    return windowPath().regionChanged(n, at, pos);
}
void repaintUnderneath() {
    windowPath().repaint();
}
void detachUnderneath() {
    windowPath().detachFrame();
}

// The palette first when it changed, then the viewport: centred on the mode (truncating toward
// zero, so a side larger than the mode starts left of or above it), stretched over the whole
// mode when the client asked for that, or at (0, 0) when it covers the mode.
void presentThroughServer() {
    Kavrith_packet* packet = serverRecord();
    if (!packet) return;
    if (takePaletteChange()) postPaletteToServer();
    // The blit's fields share their bytes with the other requests' fields: they are written
    // under the lock that the request itself takes (it nests), so a re-selection running on
    // another thread never sees them half way.
    const MutexHold fields(sharedLoad(sessionLocks.serverRequest));
    const Viewport v = currentViewport();
    Kavrith_blitView& blit = packet->blit;
    blit.srcLeft = v.x1;
    blit.srcTop = v.y1;
    blit.srcRight = v.x2 + 1;
    blit.srcBottom = v.y2 + 1;
    const int32_t w = v.x2 - v.x1 + 1;
    const int32_t h = v.y2 - v.y1 + 1;
    const int32_t fsWidth = sharedLoad(mglclient.fsWidth);
    const int32_t fsHeight = sharedLoad(mglclient.fsHeight);
    ULONG request = KAVRITH_BLIT;
    blit.dstLeft = 0;
    blit.dstTop = 0;
    if (w < fsWidth || h < fsHeight) {
        if (sharedLoad(mglclient.stretchFullScreen)) {
            blit.dstRight = fsWidth;
            blit.dstBottom = fsHeight;
            request = KAVRITH_STRETCH_BLIT;
        } else {
            blit.dstLeft = (fsWidth - w) / 2;
            blit.dstTop = (fsHeight - h) / 2;
        }
    }
    serverCommand(request, kKavrithRequestLength[request], packet);
}

}  // namespace

const PresentationPath kFullScreenPath{attachUnderneath,        regionOffUnderneath,
                                       regionChangedUnderneath, presentThroughServer,
                                       repaintUnderneath,       detachUnderneath};

}  // namespace zentravo
