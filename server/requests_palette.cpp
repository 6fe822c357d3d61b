// KAVRITH_SET_PALETTE: the client's palette to the display context.
#include <platform/mgl.h>

#include <cstring>

#include "requests.h"
#include "server_state.h"

namespace kavrith {
namespace {

// Entries go to the current display context; with none, nothing is loaded.
class DisplayPalette : public PaletteSink {
  public:
    void setEntry(int index, uint8_t red, uint8_t green, uint8_t blue) override {
        if (mglhdc) MGL_setPaletteEntry(mglhdc, index, red, green, blue);
    }
    void realize(int count, int first) override {
        if (mglhdc) MGL_realizePalette(mglhdc, count, first, 2);
    }
};

}  // namespace

void handleSetPalette(CommandLoop& loop, const Request& request) {
    PaletteBytes palette;
    std::memcpy(palette, request.record->state.palette, sizeof palette);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    DisplayPalette display;
    loadPalette(palette, loop.lastPalette, needPaletteRefresh, display);
    needPaletteRefresh = false;
    answer(request);
}

}  // namespace kavrith
