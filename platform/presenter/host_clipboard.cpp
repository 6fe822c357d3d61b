// The CLIPBOARD selection on the X11 host: whenever the machine's clipboard bitmap changes the
// thread encodes it as PNG and takes the selection; it answers TARGETS and image/png requests
// until another program takes the selection or the bitmap goes.
#include "host_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <platform/clipboard_image.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "internal/machine.h"
#include "internal/png_file.h"
#include "word_watcher.h"

namespace platform::presenter {
namespace {

class X11Clipboard : public HostClipboard {
  public:
    X11Clipboard(Display* display, int wakeFd) : display_(display), wakeFd_(wakeFd) {
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        targets_ = XInternAtom(display_, "TARGETS", False);
        png_ = XInternAtom(display_, "image/png", False);
        thread_ = std::thread([this] { run(); });
        if (MachineSegment* m = machine())
            watcher_ = std::make_unique<WordWatcher>(m->display.clipboard.seq, [this] { poke(); });
        poke();  // a bitmap already there is offered at once
    }
    ~X11Clipboard() override {
        watcher_.reset();
        stop_.store(true);
        poke();
        thread_.join();
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
        close(wakeFd_);
    }

  private:
    void poke() {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
    }

    // Sleeps on the X connection and the wake-up counter; nothing polls.
    void run() {
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        while (!stop_.load()) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type == SelectionRequest) answer(e.xselectionrequest);
                if (e.type == SelectionClear) lostSelection();
            }
            XFlush(display_);
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents & POLLIN) {
                uint64_t count;
                [[maybe_unused]] const ssize_t n = read(wakeFd_, &count, sizeof count);
                if (!stop_.load()) refresh();
            }
        }
    }

    // Drops the offer once another program owns the selection. A SelectionClear may be stale:
    // giving the selection up for an emptied clipboard and taking it again for the next bitmap
    // leaves the first one's SelectionClear queued behind the second take, so the server is asked
    // who owns it now instead of trusting the event.
    void lostSelection() {
        if (XGetSelectionOwner(display_, clipboard_) != window_) offered_.clear();
    }

    // Encodes the clipboard's bitmap and takes the selection, or gives it up with no bitmap.
    void refresh() {
        const uint32_t serial = clipboardSerial();
        if (serial == serial_) return;
        serial_ = serial;
        ClipboardImage image;
        std::string error;
        offered_.clear();
        if (readClipboardImage(&image)) {
            const size_t rowBytes = size_t{image.width} * 3;
            png::encodePng(
                image.width, image.height,
                [&](uint32_t y, uint8_t* out) {
                    std::memcpy(out, image.rgb.data() + y * rowBytes, rowBytes);
                    return true;
                },
                &offered_, &error);
        }
        if (!offered_.empty()) {
            XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        } else if (XGetSelectionOwner(display_, clipboard_) == window_) {
            XSetSelectionOwner(display_, clipboard_, None, CurrentTime);
        }
    }

    // Writes the PNG or the list of targets to the requestor's property and tells it so; any
    // other target, or data larger than one request may carry, is refused (property None).
    void answer(const XSelectionRequestEvent& req) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = req.display;
        reply.requestor = req.requestor;
        reply.selection = req.selection;
        reply.target = req.target;
        reply.time = req.time;
        reply.property = None;
        const Atom property = req.property != None ? req.property : req.target;
        const size_t limit = XExtendedMaxRequestSize(display_) > 0
                                 ? size_t(XExtendedMaxRequestSize(display_)) * 4 - 1024
                                 : size_t(XMaxRequestSize(display_)) * 4 - 1024;
        if (req.selection == clipboard_ && !offered_.empty()) {
            if (req.target == targets_) {
                const Atom list[] = {targets_, png_};
                XChangeProperty(display_, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list), 2);
                reply.property = property;
            } else if (req.target == png_ && offered_.size() <= limit) {
                XChangeProperty(display_, req.requestor, property, png_, 8, PropModeReplace,
                                offered_.data(), static_cast<int>(offered_.size()));
                reply.property = property;
            }
        }
        XEvent event{};
        event.xselection = reply;
        XSendEvent(display_, req.requestor, False, NoEventMask, &event);
    }

    Display* display_;
    int wakeFd_;
    Window window_ = 0;
    Atom clipboard_ = 0, targets_ = 0, png_ = 0;
    std::vector<uint8_t> offered_;  // the PNG on offer, empty for none (this thread only)
    uint32_t serial_ = ~0u;
    std::atomic<bool> stop_{false};
    std::unique_ptr<WordWatcher> watcher_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<HostClipboard> HostClipboard::open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    const int wakeFd = eventfd(0, EFD_CLOEXEC);
    if (wakeFd < 0) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<X11Clipboard>(display, wakeFd);
}

}  // namespace platform::presenter
