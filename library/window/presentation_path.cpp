// Which presentation path is in use.
#include "link/server_link.h"
#include "state/client.h"
#include "window/blitter_choice.h"
#include "window/window_paths.h"

namespace zentravo {

// A choice of none gives kDirectPath too, so callers get a usable reference even after a failed
// choice.
const PresentationPath& windowPath() {
    return chosenBlitter().path == BlitterChoice::Path::dive ? kDivePath : kDirectPath;
}

// Full screen comes first, whatever blitter was chosen for the window.
const PresentationPath& activePath() {
    return sharedLoad(mglclient.fullScreenActive) ? kFullScreenPath : windowPath();
}

}  // namespace zentravo
