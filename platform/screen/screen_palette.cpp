// The desktop screen's palette: the machine's system palette, and the colours shown now, which
// live in the machine's display state beside the screen.
#include "internal/screen_palette.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "internal/desktop_screen.h"
#include "internal/machine.h"
#include "internal/pm_colours.h"
#include "internal/screen_changes.h"

namespace platform {
namespace {

constexpr uint32_t kCubeLevels = 6;  // 0, 51, 102, 153, 204, 255 per channel

// PM's colours, the cube, then evenly spaced greys (each a level lighter where it would repeat
// one of PM's) as many as fill the 256 entries: every colour once.
struct Palette {
    uint32_t colours[256];
};

constexpr Palette makeSystemPalette() {
    Palette palette{};
    uint32_t* out = palette.colours;
    uint32_t n = 0;
    auto add = [&](uint32_t colour) {
        if (std::find(out, out + n, colour) != out + n) return false;
        out[n++] = colour;
        return true;
    };
    for (const uint32_t colour : pm::kPmColours) add(colour);
    for (uint32_t r = 0; r < kCubeLevels; ++r)
        for (uint32_t g = 0; g < kCubeLevels; ++g)
            for (uint32_t b = 0; b < kCubeLevels; ++b) add((r * 51) << 16 | (g * 51) << 8 | b * 51);
    const uint32_t greys = 256 - n;
    for (uint32_t k = 1; k <= greys; ++k)
        for (uint32_t level = (k * 255 + (greys + 1) / 2) / (greys + 1); !add(level * 0x010101u);)
            ++level;
    return palette;
}

constexpr Palette kSystemPalette = makeSystemPalette();
static_assert(kSystemPalette.colours[0] == pm::kDesktopColor, "PM's colours open the palette");
static_assert(kSystemPalette.colours[255] != 0, "the greys fill every entry");

}  // namespace

const uint32_t (&systemPalette())[256] {
    return kSystemPalette.colours;
}

// The machine whose desktop screen (and with it the palette) exists, or null.
MachineSegment* screenMachine() {
    return desktopScreen() ? machine() : nullptr;
}

void screenPalette(uint32_t (&out)[256]) {
    MachineSegment* m = screenMachine();
    if (!m) {
        std::copy(std::begin(systemPalette()), std::end(systemPalette()), out);
        return;
    }
    for (int i = 0; i < 256; ++i)
        out[i] = std::atomic_ref(m->display.screenPalette[i]).load(std::memory_order_relaxed);
}

void showScreenPalette(const uint32_t (&colours)[256]) {
    MachineSegment* m = screenMachine();
    if (!m) return;
    uint32_t shown[256];
    screenPalette(shown);
    if (std::equal(std::begin(shown), std::end(shown), std::begin(colours))) return;
    {
        MachineLock lock;
        for (int i = 0; i < 256; ++i)
            std::atomic_ref(m->display.screenPalette[i])
                .store(colours[i], std::memory_order_relaxed);
    }
    // After the entries: whoever reads the change reads them.
    markScreenChanged();
}

}  // namespace platform
