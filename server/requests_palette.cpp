// KAVRITH_SET_PALETTE: the client's palette to the display context.
#include <platform/mgl.h>

#include <cstring>

#include "requests.h"

namespace kavrith {
namespace {

// Entries go to the display context; with none, nothing is loaded.
class DisplayPalette : public PaletteSink {
  public:
    explicit DisplayPalette(MGLDC* display) : display_(display) {}
    void setEntry(int index, uint8_t red, uint8_t green, uint8_t blue) override {
        if (display_) MGL_setPaletteEntry(display_, index, red, green, blue);
    }
    void realize(int count, int first) override {
        if (display_) MGL_realizePalette(display_, count, first, 2);
    }

  private:
    MGLDC* display_;
};

}  // namespace

void handleSetPalette(CommandLoop& loop, const Request& request) {
    PaletteBytes palette;
    std::memcpy(palette, request.record->state.palette, sizeof palette);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    DisplayPalette display(loop.display);
    loadPalette(palette, loop.lastPalette, loop.refreshPalette, display);
    loop.refreshPalette = false;
    answer(request);
}

}  // namespace kavrith
