// What the latency benchmark's driver and the programs it measures agree on: the colour each
// answer and frame is drawn in, and the line a program prints once its picture is up.
//
// A program answers its n-th key press by showing the colour of answer n. Red and blue carry
// the same byte (the answer's low byte), so a picture whose red and blue change places on the
// way to the screen still reads the same; green carries the frame's low byte for a program that
// draws every frame (it tells each frame from the last), or a fixed value for one that draws only
// when a key comes.
//
// Ready line, on the program's standard output: "ready X Y W H" once the first picture is on its
// way: the probe point (X, Y) in a picture of W x H pixels, which the host window shows scaled to
// fit and centred (the presenter's desktop in the window, the mode in full screen, the bare
// program's texture).
#pragma once

#include <cstdint>

namespace latency {

inline constexpr uint32_t kUnpacedGreen = 0x40;

// 0x00RRGGBB.
constexpr uint32_t answerColour(uint32_t answer, uint32_t green) {
    const uint32_t v = answer & 0xFF;
    return v << 16 | (green & 0xFF) << 8 | v;
}
constexpr uint32_t answerOf(uint32_t rgb) {
    return rgb & 0xFF;
}
constexpr uint32_t greenOf(uint32_t rgb) {
    return rgb >> 8 & 0xFF;
}
// True when the pixel shows the answer whatever its frame.
constexpr bool showsAnswer(uint32_t rgb, uint32_t answer) {
    return (rgb & 0xFF) == (answer & 0xFF) && (rgb >> 16 & 0xFF) == (answer & 0xFF);
}

inline constexpr int kPacedRate = 60;

// Where a picture of w x h lands in an area, scaled to fit keeping its aspect and centred, as
// the presenter places the screen in its window.
struct Placement {
    int x = 0, y = 0, w = 0, h = 0;
};
constexpr Placement fitPicture(int w, int h, int areaW, int areaH) {
    if (w <= 0 || h <= 0 || areaW <= 0 || areaH <= 0) return {};
    Placement p;
    if (int64_t{areaW} * h <= int64_t{areaH} * w) {
        p.w = areaW;
        p.h = static_cast<int>(int64_t{areaW} * h / w);
    } else {
        p.h = areaH;
        p.w = static_cast<int>(int64_t{areaH} * w / h);
    }
    p.x = (areaW - p.w) / 2;
    p.y = (areaH - p.h) / 2;
    return p;
}

}  // namespace latency
