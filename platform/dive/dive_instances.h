// The DIVE instances of this process: each holds its image buffers, the blitter's set-up, the
// source palette, the colours it realised on an 8-bit screen and whether it has the screen
// acquired. Handles carry a generation, so a
// closed instance's handle is refused.
#pragma once

#include <pixman.h>
#include <platform/dive.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "internal/desktop_screen.h"
#include "screen_colours.h"

namespace platform::dive {

struct ImageBuffer {
    ULONG number = 0;  // 0: free slot
    FOURCC fourcc = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t lineBytes = 0;
    uint8_t* pixels = nullptr;         // the caller's memory, or owned below
    std::unique_ptr<uint8_t[]> owned;  // when the caller gave none
};

struct BlitterSetup {
    bool active = false;  // false: the blitter is off and blits draw nothing
    SETUP_BLITTER setup{};
    std::vector<RECTL> visible;  // copied from pVisDstRects, window coordinates
};

struct Instance {
    std::mutex lock;  // held by every operation on the instance
    bool open = false;
    uint32_t generation = 0;
    const ScreenSurface* screen = nullptr;
    std::vector<ImageBuffer> buffers;
    ULONG nextBufferNumber = 1;
    BlitterSetup blitter;
    std::unique_ptr<pixman_indexed_t> palette;
    std::vector<uint8_t> scratch;  // source rows copied for pixman when their layout needs it
    std::unique_ptr<ScreenColourCache> screenColours;  // an 8-bit screen's, from the first blit
    uint32_t realised[256] = {};  // colours of DiveSetDestinationPalette (0x00RRGGBB)
    bool realising = false;       // the screen shows realised while the caller's frame is active
    std::atomic<bool> acquired{false};
    ScreenArea acquiredArea;  // where the holder of the acquired screen said it writes
};

inline constexpr uint32_t kMaxInstances = 32;

// Opens a new instance on the screen; null when all are in use.
Instance* openInstance(const ScreenSurface* screen, HDIVE* handle);

// The open instance that a handle names, with its lock held, or an empty guard.
class InstanceGuard {
  public:
    explicit InstanceGuard(HDIVE handle);
    Instance* operator->() const { return instance_; }
    Instance& operator*() const { return *instance_; }
    explicit operator bool() const { return instance_ != nullptr; }
    // Marks the instance closed; the handle is refused from then on.
    void close();

  private:
    std::unique_lock<std::mutex> lock_;
    Instance* instance_ = nullptr;
};

}  // namespace platform::dive
