// The palettes windows realise on an 8-bit desktop: kept per owner with the thread that
// realised them, and shown while a frame of that thread's notified windows is the active one.
#include "internal/palette_realisation.h"

#include <algorithm>
#include <thread>

#include "internal/pm_active_palette.h"
#include "internal/pm_layout.h"
#include "internal/pm_state.h"
#include "internal/screen_palette.h"

namespace platform {
namespace pm {
namespace {

// Whether one of the thread's windows that asked for visible-region notifications lies in the
// top-level window `frame` (with frame 0: whether it has such a window at all).
bool drawsInto(State& s, std::thread::id thread, HWND frame) {
    for (const auto& [h, w] : s.windows) {
        if (!w->vrnNotify || w->destroying || !w->queue || w->queue->thread != thread) continue;
        if (!frame || topLevelOf(s.layout, h) == frame) return true;
    }
    return false;
}

}  // namespace

void showActivePalette(State& s) {
    const uint32_t(*shown)[256] = &systemPalette();
    if (s.active)
        for (auto it = s.realised.rbegin(); it != s.realised.rend(); ++it)
            if (drawsInto(s, it->thread, s.active)) {
                shown = &it->colours;
                break;
            }
    showScreenPalette(*shown);
}

void forgetRealisedPalettes(State& s, std::thread::id thread) {
    if (std::erase_if(s.realised, [&](const RealisedPalette& r) { return r.thread == thread; }))
        showActivePalette(s);
}

}  // namespace pm

bool realisePalette(uint32_t owner, const uint32_t* colours) {
    pm::State& s = pm::state();
    std::lock_guard guard(s.lock);
    std::erase_if(s.realised, [owner](const pm::RealisedPalette& r) { return r.owner == owner; });
    bool kept = false;
    if (colours && pm::drawsInto(s, std::this_thread::get_id(), 0)) {
        pm::RealisedPalette& r = s.realised.emplace_back();
        r.owner = owner;
        r.thread = std::this_thread::get_id();
        std::copy(colours, colours + 256, r.colours);
        kept = true;
    }
    pm::showActivePalette(s);
    return kept;
}

}  // namespace platform
