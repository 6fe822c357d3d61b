// The sample's pointer painting.
#include "pointer_paint.h"

namespace {

// Saves the pixel under the dot in oldCol and puts it back on the next move, all under one lock.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

}  // namespace

void PointerPaint::setFrame(uint32_t* frame) {
    std::lock_guard guard(lock_);
    vidbuf32 = frame;
}

bool PointerPaint::insideFrame(int32_t x, int32_t y) const {
    return x >= 0 && x < width_ && y >= 0 && y < height_;
}

void PointerPaint::mouseAt(int32_t x, int32_t y) {
    std::lock_guard guard(lock_);
    if (!vidbuf32) return;
    // The old pixel goes back before the new one is saved: with a repeated position, the reverse
    // order would store the dot's own white in oldCol.
    if (oldx >= 0 && insideFrame(oldx, oldy))
        vidbuf32[oldy * width_ + oldx] = butStat == 0 ? oldCol : kWhite;
    oldx = x;
    oldy = y;
    if (insideFrame(x, y)) {
        oldCol = vidbuf32[y * width_ + x];
        vidbuf32[y * width_ + x] = kWhite;
    }
}

void PointerPaint::buttonDown(int32_t buttons) {
    std::lock_guard guard(lock_);
    butStat |= buttons;
}

void PointerPaint::buttonUp(int32_t buttons) {
    std::lock_guard guard(lock_);
    butStat &= ~buttons;
}
