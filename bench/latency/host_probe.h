// The latency benchmark's eyes and hands on the X server, on a connection of its own: it finds
// a program's window, presses keys through XTest as a keyboard would, and watches one pixel of
// the window, woken by XDamage each time the window is drawn into.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace latency {

uint64_t nowNs();  // CLOCK_MONOTONIC, as the measured programs stamp it

class HostProbe {
  public:
    // Null (with the reason in *error) when the display or an extension is missing.
    static std::unique_ptr<HostProbe> open(std::string* error);
    ~HostProbe();
    HostProbe(const HostProbe&) = delete;
    HostProbe& operator=(const HostProbe&) = delete;

    // Follows the largest viewable window of process `pid` (waits up to timeoutMs for it), gives
    // it the keyboard focus and parks the pointer in its top left corner. The probe point is
    // (x, y) of a picture of w x h that the window shows scaled to fit and centred.
    bool follow(pid_t pid, int x, int y, int w, int h, int timeoutMs);
    // The probe pixel as 0x00RRGGBB; nullopt when it cannot be read.
    std::optional<uint32_t> pixel();
    // Waits until the probe pixel passes `shows`, at most timeoutMs: the time (nowNs) at which
    // the drawing that made it so was reported.
    std::optional<uint64_t> waitFor(const std::function<bool(uint32_t)>& shows, int timeoutMs);
    // Each drawing into the window for durationMs: calls seen(time, pixel).
    void watch(int durationMs, const std::function<void(uint64_t, uint32_t)>& seen);
    // The key (a letter key) goes down or up; flushed at once.
    void key(bool down);
    // The window's size.
    int width() const { return windowW_; }
    int height() const { return windowH_; }

  private:
    HostProbe() = default;
    bool placeProbe();
    // Reads the events that arrived; true when the window was drawn into since the last call.
    bool takeDamage();
    // Sleeps until the X connection has something or timeoutMs pass; false on time-out.
    bool sleep(int timeoutMs);

    struct X;
    std::unique_ptr<X> x_;
    int windowW_ = 0, windowH_ = 0;
    int pictureX_ = 0, pictureY_ = 0, pictureW_ = 0, pictureH_ = 0;
    int probeX_ = 0, probeY_ = 0;
};

}  // namespace latency
