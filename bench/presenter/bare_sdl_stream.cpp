// The least a program can do to show a changing 32-bit picture in an SDL2 window at a fixed
// rate: every frame the whole picture goes into a streaming texture (SDL_UpdateTexture), which
// is cleared, copied and presented as any SDL program would. It is the reference that the
// presenter's CPU use is measured against.
// Usage: bench_bare_sdl_stream [WIDTHxHEIGHT [FPS]]   (default 1024x768 at 30)
// Prints "ready" once the window shows its first frame; ends on SIGTERM or when the window is
// closed.
#include <SDL2/SDL.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The next deadline, `periodNs` after the previous one, on the monotonic clock.
void advance(timespec* deadline, long periodNs) {
    deadline->tv_nsec += periodNs;
    while (deadline->tv_nsec >= 1000000000L) {
        deadline->tv_nsec -= 1000000000L;
        ++deadline->tv_sec;
    }
}

// True while no quit request (window closed, SIGTERM through SDL's handlers) is waiting.
bool stillRunning() {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (e.type == SDL_QUIT) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 1024, height = 768, fps = 30;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) return 2;
    if (argc > 2 && std::sscanf(argv[2], "%d", &fps) != 1) return 2;
    if (width <= 0 || height <= 0 || fps <= 0) return 2;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare loop: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare SDL2 stream", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, width, height)
                                    : nullptr;
    if (!texture) {
        std::fprintf(stderr, "bare loop: %s\n", SDL_GetError());
        return 1;
    }
    // A ramp, of which one row changes every frame, so each upload carries new pixels.
    std::vector<uint32_t> picture(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture[static_cast<size_t>(y) * width + x] =
                static_cast<uint32_t>((x * 255 / width) << 16 | (y * 255 / height));
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);

    const long periodNs = 1000000000L / fps;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    bool announced = false;
    for (uint32_t frame = 0; stillRunning(); ++frame) {
        uint32_t* row = picture.data() + static_cast<size_t>(frame % height) * width;
        for (int x = 0; x < width; ++x) row[x] ^= 0x00FFFFFFu;
        SDL_UpdateTexture(texture, nullptr, picture.data(), width * 4);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        if (!announced) {
            std::printf("ready (renderer %s)\n", info.name ? info.name : "?");
            std::fflush(stdout);
            announced = true;
        }
        advance(&deadline, periodNs);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
