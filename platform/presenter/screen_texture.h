// The front screen as an SDL texture in the screen's own pixel layout, brought up to date one
// changed area at a time: a colour screen's rows go to SDL as they are (SDL_UpdateTexture with
// the screen's pitch); only an 8-bit screen is converted, through its palette, by pixman.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>

#include "internal/screen_changes.h"
#include "internal/surface_pixels.h"

namespace platform::presenter {

// What the texture received, for tests and tools.
struct UploadCounts {
    uint32_t uploads = 0;         // updates that sent any pixels
    uint64_t pixelsUploaded = 0;  // pixels sent over all of them
    ScreenArea lastUpload;        // the area of the last one, surface pixels
};

// The SDL pixel format that takes a screen format's rows unchanged, or (for "LUT8", which
// SDL cannot show) the 32-bit format it is converted to; 0 for a format that cannot be shown.
uint32_t textureFormatFor(uint32_t fourcc);

class ScreenTexture {
  public:
    ScreenTexture();
    ~ScreenTexture();
    ScreenTexture(const ScreenTexture&) = delete;
    ScreenTexture& operator=(const ScreenTexture&) = delete;

    // Brings the texture up to date with the screen inside `changed` (clipped to it). All of
    // the screen goes when the texture is new, when the screen is not the one shown last (other
    // pixels, size, pitch or format), when an 8-bit screen's palette changed, and after
    // showAllNext. False (and no texture) for a screen that cannot be shown or an SDL failure.
    bool update(SDL_Renderer* renderer, const SurfaceView& screen, const ScreenArea& changed);
    // The next update sends the whole screen (what it shows may have changed unseen).
    void showAllNext() { showAll_ = true; }
    // Drops the texture (the renderer lost it or is going away).
    void reset();

    SDL_Texture* texture() const { return texture_; }
    const UploadCounts& counts() const { return counts_; }

  private:
    bool make(SDL_Renderer* renderer, const SurfaceView& screen, uint32_t format);
    bool sendRows(const SurfaceView& screen, const ScreenArea& area, uint32_t bytes);
    bool sendThroughPalette(const SurfaceView& screen, const ScreenArea& area);

    SDL_Texture* texture_ = nullptr;
    SurfaceView shown_{};  // the screen the texture holds (its palette pointer not kept)
    bool showAll_ = true;
    std::unique_ptr<struct PaletteState> palette_;
    UploadCounts counts_;
};

}  // namespace platform::presenter
