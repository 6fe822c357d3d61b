// Where a thread draws straight into the desktop screen. A thread that owns windows which asked
// for visible-region notifications writes only inside their visible regions (it is told before
// they change and stops drawing until it has the new ones), so those regions bound what its
// direct writes change. Internal to the platform: DIVE's frame-buffer bracket asks it on behalf
// of callers that do not say where they write.
#pragma once

#include <optional>

#include "internal/screen_changes.h"

namespace platform {

// The box around the visible regions of the calling thread's windows that asked for
// visible-region notifications, in desktop screen rows counted down from the top; empty when
// none of them shows. None when the thread owns no such window: it may write anywhere.
std::optional<ScreenArea> threadDrawingArea();

}  // namespace platform
