// What the C sample brisvel shows, as the end-to-end tests read it from a screenshot or a
// capture: its 320 x 200 frame at full brightness (the sky's top row and the ground are in the
// frame's corners, which the round comet never covers), the comet's white core, and how bright
// a colour is while the palette fades.
#pragma once

#include <string>

#include "tindrel_run.h"

namespace brisveltest {

using tindreltest::Image;
using tindreltest::Rgb;

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;
inline constexpr Rgb kZenith{10, 12, 60};  // the sky's top row, at full brightness
inline constexpr Rgb kGround{30, 60, 30};  // the ground below the horizon
inline constexpr Rgb kCometCore{255, 255, 255};

// PM scan codes of the keys the tests press.
inline constexpr int kEsc = 1;
inline constexpr int kF = 33;      // window / full screen
inline constexpr int kC = 46;      // capture
inline constexpr int kSpace = 57;  // fade out / in
inline constexpr int kA = 30;
inline constexpr int kAlt = 56;
inline constexpr int kF4 = 62;

// The top-left corner of the frame, shown at full brightness, in the image; false when the
// frame is not there.
bool findFrame(const Image& image, int* x, int* y);

// The colour at each of the frame's four corners, whose top-left is at (x, y).
struct Corners {
    Rgb topLeft, topRight, bottomLeft, bottomRight;
    bool operator==(const Corners&) const = default;
};
Corners cornersAt(const Image& image, int x, int y);

// Whether every pixel of the frame at (x, y) is black.
bool frameIsBlack(const Image& image, int x, int y);

// Where the comet's core is inside the frame at (x, y): the mean of its white pixels; false
// when there are none.
bool findComet(const Image& image, int x, int y, int* cometX, int* cometY);

// A colour's brightness, for following a fade: the sum of its channels.
inline int brightness(const Rgb& c) {
    return c.r + c.g + c.b;
}

}  // namespace brisveltest
