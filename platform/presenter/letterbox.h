// Where the screen's picture sits in the host window (scaled, aspect kept, centred) and which
// screen pixel a host window point falls on.
#pragma once

namespace platform::presenter {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest box with the screen's aspect that fits the host area, centred in it. Empty for
// an empty screen or area.
Box fitKeepingAspect(int screenW, int screenH, int areaW, int areaH);

struct ScreenPoint {
    int x = 0, y = 0;  // screen pixel, y downwards
    bool inside = false;
};
// The screen pixel under a host point; a point on the bars beside the picture is taken to the
// nearest edge pixel (inside = false).
ScreenPoint hostToScreen(const Box& picture, int screenW, int screenH, int hostX, int hostY);

}  // namespace platform::presenter
