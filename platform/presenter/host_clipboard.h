// The machine's clipboard bitmap offered on the X11 host's CLIPBOARD selection as image/png, so
// a person can paste a capture into any program of the host. It runs on a thread with an X
// connection and a window of its own: SDL answers the selection requests that reach its own
// window for its text clipboard, so the selection is owned by a window SDL never sees.
#pragma once

#include <memory>

namespace platform::presenter {

class HostClipboard {
  public:
    // Null when the host's X display cannot be opened (the presenter runs without it).
    static std::unique_ptr<HostClipboard> open();
    virtual ~HostClipboard() = default;
};

}  // namespace platform::presenter
