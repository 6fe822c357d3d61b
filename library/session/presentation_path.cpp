// Which presentation path is in use.
#include "session/presentation_path.h"

#include "link/server_link.h"
#include "session/blitter_choice.h"
#include "session/client.h"

// Picks the path to present through from the full-screen flag and the blitter choice, deciding
// afresh on each call.
const PresentationPath& windowPath() {
    return usingDiveBlitter() ? kDivePath : kDirectPath;
}

const PresentationPath& activePath() {
    return sharedLoad(mglclient.fullScreenActive) ? kFullScreenPath : windowPath();
}
