// The desktop surface: reserved once per machine in the arena and described in the machine's
// display state, so every process of the machine maps the same pixels at the same address.
#include "internal/desktop_screen.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "internal/machine.h"
#include "internal/pixel_formats.h"
#include "internal/screen_palette.h"
#include "screen_settings.h"

namespace platform {
namespace {

// Reserves units of the arena for the machine's whole life: they belong to no block, so no
// process's exit or DosFreeMem can free them, and DosGetSharedMem does not hand them out.
// The machine lock is held. Returns the first unit, or -1 when the arena is full.
int64_t reserveUnits(MachineSegment& m, size_t units) {
    size_t run = 0;
    for (size_t u = 0; u < kArenaUnits; ++u) {
        run = m.unitUsed[u] ? 0 : run + 1;
        if (run < units) continue;
        const size_t first = u + 1 - units;
        std::memset(m.unitUsed + first, 1, units);
        return static_cast<int64_t>(first);
    }
    return -1;
}

size_t unitsFor(uint64_t bytes) {
    return static_cast<size_t>((bytes + kArenaUnit - 1) / kArenaUnit);
}

// Creates the surface from this process's settings when the machine has none yet; false (and
// a line on stderr) when the settings are bad or the arena is full. The machine lock is held.
bool createSurface(MachineSegment& m) {
    std::string error;
    auto settings = screenSettingsFromEnvironment(&error);
    if (!settings) {
        static std::atomic<bool> reported{false};  // one line per process, however often asked
        if (!reported.exchange(true))
            std::fprintf(stderr, "platform: no desktop screen: %s\n", error.c_str());
        return false;
    }
    const size_t units = unitsFor(static_cast<uint64_t>(settings->pitchBytes) * settings->height);
    int64_t first = reserveUnits(m, units);
    if (first < 0) {
        std::fprintf(stderr, "platform: no desktop screen: the arena has no room for %zu KiB\n",
                     units * kArenaUnit / 1024);
        return false;
    }
    DisplayState& d = m.display;
    d.screenWidth = settings->width;
    d.screenHeight = settings->height;
    d.screenPitchBytes = settings->pitchBytes;
    d.screenFourcc = settings->fourcc;
    d.screenAccess = static_cast<uint32_t>(settings->access);
    d.diveInputCount = settings->diveInputCount;
    for (uint32_t i = 0; i < kMaxDiveInputs; ++i) d.diveInputs[i] = settings->diveInputs[i];
    d.screenAddress =
        static_cast<uint32_t>(kArenaBase + static_cast<uintptr_t>(first) * kArenaUnit);
    for (int i = 0; i < 256; ++i)
        std::atomic_ref(d.screenPalette[i]).store(systemPalette()[i], std::memory_order_relaxed);
    return true;
}

ScreenSurface describe(const DisplayState& d) {
    ScreenSurface s{};
    s.pixels = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(d.screenAddress));
    s.width = d.screenWidth;
    s.height = d.screenHeight;
    s.pitchBytes = d.screenPitchBytes;
    s.bitsPerPixel = formatBits(d.screenFourcc);
    s.fourcc = d.screenFourcc;
    s.directAccess = d.screenAccess == static_cast<uint32_t>(ScreenAccess::Direct);
    s.bankSwitched = d.screenAccess == static_cast<uint32_t>(ScreenAccess::Banked);
    s.diveInputCount = d.diveInputCount < kMaxDiveInputs ? d.diveInputCount : kMaxDiveInputs;
    for (uint32_t i = 0; i < s.diveInputCount; ++i) s.diveInputs[i] = d.diveInputs[i];
    return s;
}

struct Cache {
    std::mutex lock;
    std::atomic<const ScreenSurface*> surface{nullptr};
    ScreenSurface storage{};
};

Cache& cache() {
    static Cache* c = new Cache;  // never destroyed: threads may still ask during exit
    return *c;
}

}  // namespace

const ScreenSurface* desktopScreen() {
    Cache& c = cache();
    if (const ScreenSurface* s = c.surface.load(std::memory_order_acquire)) return s;
    std::lock_guard guard(c.lock);
    if (const ScreenSurface* s = c.surface.load(std::memory_order_relaxed)) return s;
    MachineSegment* m = machine();
    if (!m) return nullptr;
    {
        MachineLock lock;
        if (!m->display.screenAddress && !createSurface(*m)) return nullptr;
        c.storage = describe(m->display);
        const uint64_t bytes = static_cast<uint64_t>(c.storage.pitchBytes) * c.storage.height;
        const auto first =
            static_cast<uint32_t>((m->display.screenAddress - kArenaBase) / kArenaUnit);
        arenaProtect(first, static_cast<uint32_t>(unitsFor(bytes)), true);
    }
    c.surface.store(&c.storage, std::memory_order_release);
    return &c.storage;
}

}  // namespace platform
