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
#include "host_input.h"
#include "host_joysticks.h"
#include "host_sleep.h"
#include "internal/desktop_screen.h"
#include "internal/display_driver.h"
#include "internal/machine.h"
#include "internal/screen_changes.h"
#include "internal/screen_palette.h"
#include "internal/surface_pixels.h"
#include "letterbox.h"
#include "screen_texture.h"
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

// What the screen shows: the desktop's surface, or the mode of the full-screen session in
// front (mapped into this process while it is shown).
struct Front {
    SurfaceView view;
    bool fullScreen = false;
    ULONG session = 0;
    uint32_t palette[256] = {};
};

struct Host {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ScreenTexture screen;  // the front screen as the renderer holds it
    HostInput input;
    bool cursorHidden = false;
    bool hostFullScreen = false;
    SDL_Rect windowed{};         // where the window was before it went full screen
    uint32_t mappedSurface = 0;  // the full-screen surface this process has mapped, 0: none
    Front front;

    ~Host() {
        releaseFullScreenSurface(mappedSurface);
        screen.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }
};

// Looks at which session is in front and what it shows, mapping a full-screen session's mode.
void findFront(Host& h) {
    Front& f = h.front;
    f = Front{};
    f.session = foregroundSession();
    FullScreenSurface mode;
    if (fullScreenSessionActive(f.session)) {
        f.fullScreen = true;
        if (fullScreenSurface(f.session, &mode)) {
            if (mode.address != h.mappedSurface) {
                releaseFullScreenSurface(h.mappedSurface);
                h.mappedSurface = mapFullScreenSurface(mode.address) ? mode.address : 0;
            }
            if (h.mappedSurface == mode.address) {
                std::copy(std::begin(mode.palette), std::end(mode.palette), f.palette);
                f.view = {mode.pixels,     mode.width,  mode.height,
                          mode.pitchBytes, mode.fourcc, f.palette};
            }
        }
        return;  // a session without a mode shows black
    }
    releaseFullScreenSurface(h.mappedSurface);
    h.mappedSurface = 0;
    if (const ScreenSurface* s = desktopScreen()) {
        screenPalette(f.palette);  // what an 8-bit desktop's indices show now
        f.view = {s->pixels, s->width, s->height, s->pitchBytes, s->fourcc, f.palette};
    }
}

// SDL's software renderer draws into the window's surface, which SDL shows through a GL
// texture of its own where the host has GL: a second render of every frame, costlier than the
// first. Sent to the host as it is, the surface costs one copy. A user's own
// SDL_FRAMEBUFFER_ACCELERATION keeps the last word (SDL lets the environment win).
void plainWindowSurface() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

bool softwareRendererAsked() {
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return driver && SDL_strcasecmp(driver, "software") == 0;
}

bool openHost(Host& h) {
    const ScreenSurface* screen = desktopScreen();
    const int w = screen ? static_cast<int>(screen->width) : 640;
    const int hgt = screen ? static_cast<int>(screen->height) : 480;
    const char* name = machineName();
    const std::string title = std::string("Machine ") + (name ? name : "?");
    h.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                hgt, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!h.window) return false;
    if (softwareRendererAsked()) plainWindowSurface();
    h.renderer = SDL_CreateRenderer(h.window, -1, 0);
    if (!h.renderer) {
        plainWindowSurface();
        h.renderer = SDL_CreateRenderer(h.window, -1, SDL_RENDERER_SOFTWARE);
    }
    return h.renderer != nullptr;
}

// Where the picture goes, in renderer pixels and in window coordinates (they differ on a
// high-density host display); the input side gets the latter.
void placePicture(Host& h, SDL_Rect* out) {
    int ow = 0, oh = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(h.renderer, &ow, &oh);
    SDL_GetWindowSize(h.window, &ww, &wh);
    const SurfaceView& s = h.front.view;
    const int sw = s.pixels ? static_cast<int>(s.width) : 0;
    const int sh = s.pixels ? static_cast<int>(s.height) : 0;
    const Box inRenderer = fitKeepingAspect(sw, sh, ow, oh);
    if (out) *out = {inRenderer.x, inRenderer.y, inRenderer.w, inRenderer.h};
    h.input.setPicture(fitKeepingAspect(sw, sh, ww, wh), sw, sh);
    updateStatus([&](PresenterStatus& st) {
        st.hostWidth = ww;
        st.hostHeight = wh;
    });
}

// Uploads what changed on the front screen since the last frame and shows it. A frame that
// would show nothing new (the areas changed lie on another surface, or were already shown) is
// left out unless `force`d: a new front, or a window that was exposed or resized.
void render(Host& h, bool force) {
    findFront(h);
    const ScreenArea changed = takeScreenChanges();  // after findFront: its pixels are current
    const uint32_t uploadsBefore = h.screen.counts().uploads;
    const bool shown = h.front.view.pixels && h.screen.update(h.renderer, h.front.view, changed);
    const bool uploaded = h.screen.counts().uploads != uploadsBefore;
    if (uploaded) traceLatencyHop(LatencyHop::TextureUploaded);
    if (!force && shown && !uploaded) return;
    SDL_Rect picture{};
    placePicture(h, &picture);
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

// Follows PM's pointer: the host pointer hides while PM's is hidden, and the host mouse turns
// relative while PM's pointer is also captured (a program that hides the pointer and takes
// the mouse wants motion, not positions).
void followPointer(Host& h) {
    const DesktopPointer p = desktopPointer();
    // A full-screen session has no host pointer: its mouse is relative, kept on its mode.
    const bool fullScreen = fullScreenSessionActive(foregroundSession());
    const bool hidden = p.hidden || fullScreen;
    const bool relative = (p.hidden && p.captured) || fullScreen;
    if (hidden != h.cursorHidden) {
        SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
        h.cursorHidden = hidden;
    }
    if (relative != h.input.relative()) {
        // Relative mode may be refused by the host; the pointer then follows positions.
        const bool granted =
            SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE) == 0 || !relative;
        h.input.setRelative(relative && granted);
    }
    const bool rel = h.input.relative();
    updateStatus([&](PresenterStatus& st) {
        st.cursorHidden = hidden;
        st.relativeMouse = rel;
    });
}

// The host window follows the front session: SDL's desktop full screen while a full-screen
// session is in front, back as it was when the desktop returns. PLATFORM_FS_WINDOWED=1 keeps it
// a window. A host without a window manager never acts on SDL's full-screen request, so the
// window is also made borderless and laid over the whole display itself first.
void followFront(Host& h) {
    const char* windowed = std::getenv("PLATFORM_FS_WINDOWED");
    const bool keepWindow = windowed && std::string(windowed) == "1";
    const bool want = fullScreenSessionActive(foregroundSession()) && !keepWindow;
    if (want && !h.hostFullScreen) {
        // SDL answers size and place from what it has read of the host's events: take in a
        // resize or move the host made just before, so that the window comes back as it was.
        SDL_PumpEvents();
        SDL_GetWindowPosition(h.window, &h.windowed.x, &h.windowed.y);
        SDL_GetWindowSize(h.window, &h.windowed.w, &h.windowed.h);
        SDL_Rect bounds{};
        const int display = SDL_GetWindowDisplayIndex(h.window);
        if (display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0) {
            SDL_SetWindowBordered(h.window, SDL_FALSE);
            SDL_SetWindowPosition(h.window, bounds.x, bounds.y);
            SDL_SetWindowSize(h.window, bounds.w, bounds.h);
        }
        SDL_SetWindowFullscreen(h.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_RaiseWindow(h.window);
        h.hostFullScreen = true;
    } else if (!want && h.hostFullScreen) {
        SDL_SetWindowFullscreen(h.window, 0);
        SDL_SetWindowBordered(h.window, SDL_TRUE);
        SDL_SetWindowSize(h.window, h.windowed.w, h.windowed.h);
        SDL_SetWindowPosition(h.window, h.windowed.x, h.windowed.y);
        h.hostFullScreen = false;
    }
    const ULONG front = foregroundSession();
    const bool fullScreen = h.hostFullScreen;
    updateStatus([&](PresenterStatus& st) {
        st.hostFullScreen = fullScreen;
        st.frontSession = front;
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

void presenterMain() {
    Shared& sh = shared();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    const bool sdlUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    auto host = std::make_unique<Host>();
    const char* driver = sdlUp ? SDL_GetCurrentVideoDriver() : nullptr;
    if (sdlUp && !isHostWindowDriver(driver, std::getenv("SDL_VIDEODRIVER"))) {
        std::fprintf(stderr,
                     "platform: no window for the screen: the host display is not "
                     "reachable (SDL fell back to its %s driver)\n",
                     driver ? driver : "(none)");
        host.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    std::unique_ptr<HostSleep> sleep;
    if (!sdlUp || !openHost(*host) || !(sleep = HostSleep::forWindow(host->window))) {
        std::fprintf(stderr, "platform: no window for the screen: %s\n", SDL_GetError());
        host.reset();
        if (sdlUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    {
        std::lock_guard guard(sh.lock);
        sh.sleep = sh.stopping ? nullptr : sleep.get();
        for (auto& p : sh.pending) p.store(false);
        sh.status.running = sh.sleep != nullptr;
        sh.status.hostWindowId = SDL_GetWindowID(host->window);
    }
    sh.statusChanged.notify_all();

    MachineSegment* m = machine();
    std::unique_ptr<WordWatcher> watchers[4];
    if (m) {
        watchers[0] =
            std::make_unique<WordWatcher>(m->display.screenChangeSeq, [] { wake(kWakeScreen); });
        watchers[1] = std::make_unique<WordWatcher>(m->display.desktop.pointerSeq,
                                                    [] { wake(kWakePointer); });
        watchers[2] =
            std::make_unique<WordWatcher>(m->foregroundSeq, [] { wake(kWakeForeground); });
        watchers[3] = std::make_unique<WordWatcher>(*fullScreenSurfacesCounter(),
                                                    [] { wake(kWakeForeground); });
    }
    // The clipboard's bitmap goes onto the host's clipboard where the host is an X11 display.
    std::unique_ptr<HostClipboard> clipboard;
    if (driver && std::string(driver) == "x11") clipboard = HostClipboard::open();
    followPointer(*host);
    followFront(*host);
    HostJoysticks joysticks;
    bool force = true;     // the next frame is drawn whatever changed
    bool changed = false;  // the screen told of a change
    bool stop = false;
    {
        std::lock_guard guard(sh.lock);
        stop = sh.stopping;
    }
    // Acts on the kinds of change the machine's watchers poked for.
    auto machineChanges = [&] {
        if (sh.pending[kWakeStop].exchange(false)) stop = true;
        if (sh.pending[kWakeScreen].exchange(false)) changed = true;
        if (sh.pending[kWakePointer].exchange(false)) followPointer(*host);
        if (sh.pending[kWakeForeground].exchange(false)) {
            // Another surface may be in front, or a new one in the place of the old.
            host->screen.showAllNext();
            force = true;
            followFront(*host);
            followPointer(*host);
        }
    };
    while (!stop) {
        if (force || changed) {
            render(*host, force);
            force = changed = false;
        }
        if (!sleep->sleep()) break;
        updateStatus([](PresenterStatus& st) { ++st.wakeups; });
        // What the machine changed comes first: host input that follows a switch of the session
        // in front must already go to the new one, in the new pointer mode.
        machineChanges();
        SDL_Event e;
        while (sleep->take(&e)) {
            if (isDesktopKey(e)) {
                host->input.releaseAll();  // Ctrl and Alt must not stay down in the session
                DosSelectSession(0);
                continue;
            }
            if (e.type == SDL_WINDOWEVENT) {
                const auto ev = e.window.event;
                if (ev == SDL_WINDOWEVENT_CLOSE) closeRequested();
                // Input that follows the resize must already land on the new picture.
                if (ev == SDL_WINDOWEVENT_SIZE_CHANGED) placePicture(*host, nullptr);
                if (ev == SDL_WINDOWEVENT_EXPOSED || ev == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    ev == SDL_WINDOWEVENT_SHOWN)
                    force = true;
            }
            if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
                host->screen.reset();  // the renderer's textures may be gone
                force = true;
            }
            if (joysticks.handle(e)) continue;
            if (e.type == SDL_KEYDOWN) traceLatencyHop(LatencyHop::HostEventRead);
            host->input.handle(e);  // input reaches PM's router at once
        }
        // A poke used up among the host's events still finds its kind here.
        machineChanges();
    }

    for (auto& w : watchers) w.reset();
    clipboard.reset();
    {
        std::lock_guard guard(sh.lock);
        sh.sleep = nullptr;
        sh.status.running = false;
        sh.status.cursorHidden = sh.status.relativeMouse = false;
    }
    sh.statusChanged.notify_all();
    host->input.releaseAll();
    host.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(0) == 0) SDL_Quit();  // nothing else of SDL in use: free all of it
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
