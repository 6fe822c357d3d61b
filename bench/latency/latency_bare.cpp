// The reference for the latency benchmark: the least an SDL2 program does to answer a key with
// a new picture, laid out as the presenter lays out its window so that the two do the same work.
//   window:     a 1024 x 768 window and texture (the machine's desktop) with a 640 x 480 frame
//               in its middle; only the frame's rows are uploaded;
//   fullscreen: SDL's desktop full screen over the whole display, a 640 x 480 texture (the
//               mode) scaled to fit, with black bars beside it;
//   pipeline:   each key press fills the frame with its answer's colour and presents at once;
//   paced:      a loop at 60 frames a second on absolute deadlines draws every frame, with the
//               answer of the keys read since the last one.
// Usage: bench_latency_bare window|fullscreen pipeline|paced
// Prints "renderer NAME", then the ready line of latency_protocol.h. Ends on SIGTERM (SDL turns
// it into a quit event) or when the window is closed.
#include <SDL2/SDL.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "latency_protocol.h"

namespace {

constexpr int kDesktopW = 1024, kDesktopH = 768;
constexpr int kFrameW = 640, kFrameH = 480;
constexpr uint32_t kDesktopColour = 0x004080A0;

struct Bare {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0, textureH = 0;
    SDL_Rect frame{};  // where the frame lies in the texture
    std::vector<uint32_t> pixels;
};

void fillFrame(Bare& b, uint32_t colour) {
    for (int y = b.frame.y; y < b.frame.y + b.frame.h; ++y)
        for (int x = b.frame.x; x < b.frame.x + b.frame.w; ++x)
            b.pixels[static_cast<size_t>(y) * b.textureW + x] = colour;
}

void upload(Bare& b, const SDL_Rect& area) {
    const uint32_t* first = b.pixels.data() + static_cast<size_t>(area.y) * b.textureW + area.x;
    SDL_UpdateTexture(b.texture, &area, first, b.textureW * 4);
}

// Shows the texture scaled to fit, clearing the bars beside it when there are any.
void show(Bare& b) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(b.renderer, &outW, &outH);
    const latency::Placement p = latency::fitPicture(b.textureW, b.textureH, outW, outH);
    const SDL_Rect picture{p.x, p.y, p.w, p.h};
    if (p.x > 0 || p.y > 0 || p.w < outW || p.h < outH) {
        SDL_SetRenderDrawColor(b.renderer, 0, 0, 0, 255);
        SDL_RenderClear(b.renderer);
    }
    SDL_RenderCopy(b.renderer, b.texture, nullptr, &picture);
    SDL_RenderPresent(b.renderer);
}

// As the presenter does without a window manager: borderless over the display first, then
// SDL's desktop full screen.
void goFullScreen(SDL_Window* window) {
    SDL_Rect bounds{};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0) {
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_RaiseWindow(window);
}

bool open(Bare& b, bool fullScreen) {
    b.window =
        SDL_CreateWindow("bare SDL2 latency", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         kDesktopW, kDesktopH, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!b.window) return false;
    b.renderer = SDL_CreateRenderer(b.window, -1, 0);
    if (!b.renderer) b.renderer = SDL_CreateRenderer(b.window, -1, SDL_RENDERER_SOFTWARE);
    if (!b.renderer) return false;
    if (fullScreen) goFullScreen(b.window);
    b.textureW = fullScreen ? kFrameW : kDesktopW;
    b.textureH = fullScreen ? kFrameH : kDesktopH;
    b.frame = {(b.textureW - kFrameW) / 2, (b.textureH - kFrameH) / 2, kFrameW, kFrameH};
    b.texture = SDL_CreateTexture(b.renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  b.textureW, b.textureH);
    if (!b.texture) return false;
    b.pixels.assign(static_cast<size_t>(b.textureW) * b.textureH, kDesktopColour);
    return true;
}

bool isPress(const SDL_Event& e) {
    return e.type == SDL_KEYDOWN && !e.key.repeat;
}

bool exposes(const SDL_Event& e) {
    return e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                         e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
}

void pipeline(Bare& b) {
    uint32_t answers = 0;
    SDL_Event e;
    while (SDL_WaitEvent(&e)) {
        if (e.type == SDL_QUIT) return;
        if (isPress(e)) {
            fillFrame(b, latency::answerColour(++answers, latency::kUnpacedGreen));
            upload(b, b.frame);
            show(b);
        } else if (exposes(e)) {
            show(b);
        }
    }
}

void advance(timespec* deadline, long periodNs) {
    deadline->tv_nsec += periodNs;
    while (deadline->tv_nsec >= 1000000000L) {
        deadline->tv_nsec -= 1000000000L;
        ++deadline->tv_sec;
    }
}

void paced(Bare& b) {
    const long periodNs = 1000000000L / latency::kPacedRate;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    uint32_t answers = 0;
    for (uint32_t n = 0;; ++n) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return;
            if (isPress(e)) ++answers;
        }
        fillFrame(b, latency::answerColour(answers, n));
        upload(b, b.frame);
        show(b);
        advance(&deadline, periodNs);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "window") != 0 && std::strcmp(argv[1], "fullscreen")) ||
        (std::strcmp(argv[2], "pipeline") != 0 && std::strcmp(argv[2], "paced") != 0)) {
        std::fprintf(stderr, "usage: bench_latency_bare window|fullscreen pipeline|paced\n");
        return 2;
    }
    const bool fullScreen = std::strcmp(argv[1], "fullscreen") == 0;
    const bool isPaced = std::strcmp(argv[2], "paced") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_latency_bare: %s\n", SDL_GetError());
        return 1;
    }
    Bare b;
    if (!open(b, fullScreen)) {
        std::fprintf(stderr, "bench_latency_bare: %s\n", SDL_GetError());
        return 1;
    }
    fillFrame(b, latency::answerColour(0, isPaced ? 0 : latency::kUnpacedGreen));
    upload(b, SDL_Rect{0, 0, b.textureW, b.textureH});
    show(b);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(b.renderer, &info);
    std::printf("renderer %s\n", info.name ? info.name : "?");
    std::printf("ready %d %d %d %d\n", b.frame.x + b.frame.w / 2, b.frame.y + b.frame.h / 2,
                b.textureW, b.textureH);
    std::fflush(stdout);

    if (isPaced)
        paced(b);
    else
        pipeline(b);
    SDL_DestroyTexture(b.texture);
    SDL_DestroyRenderer(b.renderer);
    SDL_DestroyWindow(b.window);
    SDL_Quit();
    return 0;
}
