// The presenter's thread: one SDL window showing the front screen (the desktop, or the mode of
// the full-screen session in front), redrawn only when something changed. It sleeps until the
// host has an event for it (host_sleep.h); watcher threads that sleep on the machine's change
// counters (screen, pointer, foreground, full-screen surfaces) poke it awake, so nothing polls.
// While a full-screen session is in front the host window goes to SDL's desktop full screen (unless
// PLATFORM_FS_WINDOWED=1) and Ctrl+Alt+Home brings the desktop back.
#include "presenter.h"

#include <SDL2/SDL.h>
#include <platform/desktop.h>
#include <platform/dos.h>
#include <platform/fullscreen.h>
#include <platform/latency_trace.h>
#include <platform/machine.h>
#include <platform/pm.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "display_choice.h"
#include "host_clipboard.h"
#include "host_joysticks.h"
#include "host_sleep.h"
#include "host_window.h"
#include "internal/display_driver.h"
#include "internal/machine.h"
#include "internal/screen_changes.h"
#include "word_watcher.h"

namespace platform::presenter {
namespace {

enum Wake : int { kWakeScreen = 0, kWakePointer = 1, kWakeForeground = 2, kWakeStop = 3 };
constexpr int kWakeKinds = 4;

struct Shared {
    std::mutex lifecycle;  // start and stop
    std::thread thread;

    std::mutex lock;  // everything below
    std::condition_variable statusChanged;
    HostSleep* sleep = nullptr;  // while the thread can be poked
    bool stopping = false;
    PresenterStatus status;
    std::array<std::atomic<bool>, kWakeKinds> pending{};  // a wake-up of that kind is waiting
};
Shared& shared() {
    static Shared* s = new Shared;  // never destroyed: the thread may outlive statics
    return *s;
}

void updateStatus(const std::function<void(PresenterStatus&)>& change) {
    Shared& sh = shared();
    {
        std::lock_guard guard(sh.lock);
        change(sh.status);
    }
    sh.statusChanged.notify_all();
}

// Asks for one wake-up of the kind unless one is already waiting: the thread looks at the
// kinds asked for after every sleep.
void wake(int kind) {
    Shared& sh = shared();
    if (sh.pending[kind].exchange(true)) return;
    std::lock_guard guard(sh.lock);
    if (sh.sleep) sh.sleep->poke();
}

// The window's size, PM's pointer mode and the host window's state, as the status tells them.
void reportPicture(HostSize size) {
    updateStatus([&](PresenterStatus& st) {
        st.hostWidth = size.width;
        st.hostHeight = size.height;
    });
}

void reportPointer(PointerMode mode) {
    updateStatus([&](PresenterStatus& st) {
        st.cursorHidden = mode.hidden;
        st.relativeMouse = mode.relative;
    });
}

void reportFront(bool hostFullScreen) {
    const ULONG front = foregroundSession();
    updateStatus([&](PresenterStatus& st) {
        st.hostFullScreen = hostFullScreen;
        st.frontSession = front;
    });
}

void placeAndReport(Host& h, SDL_Rect* picture) {
    reportPicture(placePicture(h, picture));
}

// Uploads what changed on the front screen since the last frame and shows it. A frame that
// would show nothing new (the areas changed lie on another surface, or were already shown) is
// left out unless `force`d: a new front, or a window that was exposed or resized.
void render(Host& h, bool force) {
    const Front& front = h.front.find();
    const ScreenArea changed = takeScreenChanges();  // after find: its pixels are current
    const uint32_t uploadsBefore = h.screen.counts().uploads;
    const bool shown = front.view.pixels && h.screen.update(h.renderer, front.view, changed);
    const bool uploaded = h.screen.counts().uploads != uploadsBefore;
    if (uploaded) traceLatencyHop(LatencyHop::TextureUploaded);
    if (!force && shown && !uploaded) return;
    SDL_Rect picture{};
    placeAndReport(h, &picture);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(h.renderer, &outW, &outH);
    // Bars beside the picture are black; a picture that covers the window needs no clearing.
    if (!shown || picture.x > 0 || picture.y > 0 || picture.w < outW || picture.h < outH) {
        SDL_SetRenderDrawColor(h.renderer, 0, 0, 0, 255);
        SDL_RenderClear(h.renderer);
    }
    if (shown) SDL_RenderCopy(h.renderer, h.screen.texture(), nullptr, &picture);
    SDL_RenderPresent(h.renderer);
    if (uploaded) traceLatencyHop(LatencyHop::HostPresented);
    const UploadCounts counts = h.screen.counts();
    updateStatus([&](PresenterStatus& st) {
        ++st.framesPresented;
        st.uploads = counts;
    });
}

// Ctrl+Alt+Home: the desktop comes back whatever the session in front does.
bool isDesktopKey(const SDL_Event& e) {
    return e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_HOME &&
           (e.key.keysym.mod & KMOD_CTRL) && (e.key.keysym.mod & KMOD_ALT);
}

// Closing the host window asks every frame window of the desktop to close, as the user's
// close of the whole screen would; PM and the programs decide what closes.
void closeRequested() {
    for (const DesktopWindowInfo& w : desktopWindows())
        if (w.frame) WinPostMsg(w.hwnd, WM_CLOSE, nullptr, nullptr);
}

// SDL's video with the host window and the sleep that waits on it.
struct Window {
    std::unique_ptr<Host> host;
    std::unique_ptr<HostSleep> sleep;
    const char* driver = nullptr;  // SDL's video driver
};

// Opens the window; false (the reason on stderr, SDL's video closed again) when the host display
// cannot show one.
bool openWindow(Window& w) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    const bool sdlUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    w.host = std::make_unique<Host>();
    w.driver = sdlUp ? SDL_GetCurrentVideoDriver() : nullptr;
    if (sdlUp && !isHostWindowDriver(w.driver, std::getenv("SDL_VIDEODRIVER"))) {
        std::fprintf(stderr,
                     "platform: no window for the screen: the host display is not "
                     "reachable (SDL fell back to its %s driver)\n",
                     w.driver ? w.driver : "(none)");
        w.host.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (!sdlUp || !openHost(*w.host) || !(w.sleep = HostSleep::forWindow(w.host->window))) {
        std::fprintf(stderr, "platform: no window for the screen: %s\n", SDL_GetError());
        w.host.reset();
        if (sdlUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

// Lets the thread be poked and tells that it runs (unless a stop came first).
void publishStarted(const Window& w) {
    Shared& sh = shared();
    {
        std::lock_guard guard(sh.lock);
        sh.sleep = sh.stopping ? nullptr : w.sleep.get();
        for (auto& p : sh.pending) p.store(false);
        sh.status.running = sh.sleep != nullptr;
        sh.status.hostWindowId = SDL_GetWindowID(w.host->window);
    }
    sh.statusChanged.notify_all();
}

void publishStopped() {
    Shared& sh = shared();
    {
        std::lock_guard guard(sh.lock);
        sh.sleep = nullptr;
        sh.status.running = false;
        sh.status.cursorHidden = sh.status.relativeMouse = false;
    }
    sh.statusChanged.notify_all();
}

// Threads that sleep on the machine's change counters and poke the presenter awake.
using Watchers = std::array<std::unique_ptr<WordWatcher>, 4>;
Watchers watchMachine() {
    Watchers watchers;
    MachineSegment* m = machine();
    if (!m) return watchers;
    watchers[0] =
        std::make_unique<WordWatcher>(m->display.screenChangeSeq, [] { wake(kWakeScreen); });
    watchers[1] =
        std::make_unique<WordWatcher>(m->display.desktop.pointerSeq, [] { wake(kWakePointer); });
    watchers[2] = std::make_unique<WordWatcher>(m->foregroundSeq, [] { wake(kWakeForeground); });
    watchers[3] =
        std::make_unique<WordWatcher>(*fullScreenSurfacesCounter(), [] { wake(kWakeForeground); });
    return watchers;
}

// Releases the host's input, closes the window and SDL's video, and all of SDL when nothing
// else of it is in use.
void closeWindow(Window& w) {
    w.host->input.releaseAll();
    w.host.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

// Draws when something changed, sleeps until the host or the machine has news, and acts on it.
class EventLoop {
  public:
    EventLoop(Host& host, HostSleep& sleep) : host_(host), sleep_(sleep) {
        std::lock_guard guard(shared().lock);
        stop_ = shared().stopping;
    }

    void run() {
        while (!stop_) {
            if (force_ || changed_) {
                render(host_, force_);
                force_ = changed_ = false;
            }
            if (!sleep_.sleep()) break;
            updateStatus([](PresenterStatus& st) { ++st.wakeups; });
            // What the machine changed comes first: host input that follows a switch of the
            // session in front must already go to the new one, in the new pointer mode.
            takeMachineChanges();
            SDL_Event e;
            while (sleep_.take(&e)) handle(e);
            // A poke used up among the host's events still finds its kind here.
            takeMachineChanges();
        }
    }

  private:
    // Acts on the kinds of change the machine's watchers poked for.
    void takeMachineChanges() {
        Shared& sh = shared();
        if (sh.pending[kWakeStop].exchange(false)) stop_ = true;
        if (sh.pending[kWakeScreen].exchange(false)) changed_ = true;
        if (sh.pending[kWakePointer].exchange(false)) reportPointer(followPointer(host_));
        if (sh.pending[kWakeForeground].exchange(false)) {
            // Another surface may be in front, or a new one in the place of the old.
            host_.screen.showAllNext();
            force_ = true;
            reportFront(followFront(host_));
            reportPointer(followPointer(host_));
        }
    }

    void handle(const SDL_Event& e) {
        if (isDesktopKey(e)) {
            host_.input.releaseAll();  // Ctrl and Alt must not stay down in the session
            DosSelectSession(0);
            return;
        }
        if (e.type == SDL_WINDOWEVENT) windowEvent(e.window.event);
        if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
            host_.screen.reset();  // the renderer's textures may be gone
            force_ = true;
        }
        if (joysticks_.handle(e)) return;
        if (e.type == SDL_KEYDOWN) traceLatencyHop(LatencyHop::HostEventRead);
        host_.input.handle(e);  // input reaches PM's router at once
    }

    void windowEvent(uint8_t ev) {
        if (ev == SDL_WINDOWEVENT_CLOSE) closeRequested();
        // Input that follows the resize must already land on the new picture.
        if (ev == SDL_WINDOWEVENT_SIZE_CHANGED) placeAndReport(host_, nullptr);
        if (ev == SDL_WINDOWEVENT_EXPOSED || ev == SDL_WINDOWEVENT_SIZE_CHANGED ||
            ev == SDL_WINDOWEVENT_SHOWN)
            force_ = true;
    }

    Host& host_;
    HostSleep& sleep_;
    HostJoysticks joysticks_;
    bool force_ = true;     // the next frame is drawn whatever changed
    bool changed_ = false;  // the screen told of a change
    bool stop_ = false;
};

void presenterMain() {
    Window w;
    if (!openWindow(w)) return;
    publishStarted(w);
    Watchers watchers = watchMachine();
    // The clipboard's bitmap goes onto the host's clipboard where the host is an X11 display.
    std::unique_ptr<HostClipboard> clipboard;
    if (w.driver && std::string(w.driver) == "x11") clipboard = HostClipboard::open();
    reportPointer(followPointer(*w.host));
    reportFront(followFront(*w.host));
    EventLoop loop(*w.host, *w.sleep);  // its joysticks close at the end, after closeWindow
    loop.run();
    for (auto& watcher : watchers) watcher.reset();
    clipboard.reset();
    publishStopped();
    closeWindow(w);
}

}  // namespace

void startPresenter() {
    std::string error;
    const DisplayChoice choice = parseDisplayChoice(std::getenv("PLATFORM_DISPLAY"), &error);
    if (!error.empty()) std::fprintf(stderr, "platform: %s\n", error.c_str());
    if (!presenterWanted(choice, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) return;
    Shared& sh = shared();
    std::lock_guard guard(sh.lifecycle);
    if (sh.thread.joinable()) return;
    {
        std::lock_guard g(sh.lock);
        sh.stopping = false;
    }
    sh.thread = std::thread(presenterMain);
}

void stopPresenter() {
    Shared& sh = shared();
    std::lock_guard guard(sh.lifecycle);
    if (!sh.thread.joinable()) return;
    if (MachineSegment* m = machine())
        if (m->display.desktopHostPid.load() == static_cast<uint32_t>(getpid())) return;
    {
        std::lock_guard g(sh.lock);
        sh.stopping = true;
    }
    sh.pending[kWakeStop].store(false);
    wake(kWakeStop);  // a thread still starting sees `stopping` instead
    if (sh.thread.get_id() == std::this_thread::get_id())
        sh.thread.detach();
    else
        sh.thread.join();
}

PresenterStatus presenterStatus() {
    Shared& sh = shared();
    std::lock_guard guard(sh.lock);
    return sh.status;
}

namespace {
// The presenter is the SDL window backend that PM drives.
const DisplayDriver kSdlDriver{"sdl", startPresenter, stopPresenter};
[[maybe_unused]] const bool kRegistered = (registerDisplayDriver(&kSdlDriver), true);
}  // namespace

bool waitPresenterStatus(bool (*ready)(const PresenterStatus&), uint32_t timeoutMs) {
    Shared& sh = shared();
    std::unique_lock guard(sh.lock);
    return sh.statusChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                     [&] { return ready(sh.status); });
}

}  // namespace platform::presenter
