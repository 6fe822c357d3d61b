// The sample's pointer painting: the pointer shows as one white dot on the frame, and while a
// mouse button is held every position it visits stays white.
#pragma once

#include <cstdint>
#include <mutex>

class PointerPaint {
  public:
    PointerPaint(int32_t width, int32_t height) : width_(width), height_(height) {}

    // The frame to paint on (width × height 32-bit pixels, rows top to bottom); until it is
    // given, pointer moves paint nothing.
    void setFrame(uint32_t* frame);
    // A pointer position: the previous one gets its pixel back (white while a button is held)
    // and the new one turns white. Positions outside the frame are never written.
    void mouseAt(int32_t x, int32_t y);
    // Buttons pressed and released, as bit masks (1, 2, 4).
    void buttonDown(int32_t buttons);
    void buttonUp(int32_t buttons);

  private:
    bool insideFrame(int32_t x, int32_t y) const;

    const int32_t width_, height_;
    // The library calls the input callback from its display thread and, in full screen, from
    // its listener thread: the painting state below is changed only under this lock, so that
    // moves from the two never interleave halfway.
    std::mutex lock_;
    uint32_t* vidbuf32 = nullptr;
    int32_t oldx = -1, oldy = -1;  // the previous position; oldx < 0: none yet
    uint32_t oldCol = 0;           // the pixel that the dot covers
    int32_t butStat = 0;           // buttons held
};
