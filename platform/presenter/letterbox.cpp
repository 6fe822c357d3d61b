// Fitting the screen into the host window and mapping host points back onto it.
#include "letterbox.h"

#include <algorithm>
#include <cstdint>

namespace platform::presenter {

Box fitKeepingAspect(int screenW, int screenH, int areaW, int areaH) {
    if (screenW <= 0 || screenH <= 0 || areaW <= 0 || areaH <= 0) return {};
    Box b;
    // Compare areaW / screenW with areaH / screenH without rounding.
    if (int64_t{areaW} * screenH <= int64_t{areaH} * screenW) {
        b.w = areaW;
        b.h = static_cast<int>(int64_t{areaW} * screenH / screenW);
    } else {
        b.h = areaH;
        b.w = static_cast<int>(int64_t{areaH} * screenW / screenH);
    }
    b.w = std::max(b.w, 1);
    b.h = std::max(b.h, 1);
    b.x = (areaW - b.w) / 2;
    b.y = (areaH - b.h) / 2;
    return b;
}

ScreenPoint hostToScreen(const Box& picture, int screenW, int screenH, int hostX, int hostY) {
    ScreenPoint p;
    if (picture.w <= 0 || picture.h <= 0 || screenW <= 0 || screenH <= 0) return p;
    const int64_t dx = int64_t{hostX} - picture.x;
    const int64_t dy = int64_t{hostY} - picture.y;
    p.inside = dx >= 0 && dy >= 0 && dx < picture.w && dy < picture.h;
    // Floor division, so points left of or above the picture land on the edge.
    auto scale = [](int64_t d, int64_t screen, int64_t box) {
        const int64_t n = d * screen;
        return n >= 0 ? n / box : -((-n + box - 1) / box);
    };
    p.x = static_cast<int>(std::clamp<int64_t>(scale(dx, screenW, picture.w), 0, screenW - 1));
    p.y = static_cast<int>(std::clamp<int64_t>(scale(dy, screenH, picture.h), 0, screenH - 1));
    return p;
}

}  // namespace platform::presenter
