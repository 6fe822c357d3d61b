// DosOpen, DosDevIOCtl and DosClose over the device drivers. Which devices this machine has is
// the PLATFORM_DEVICES setting: a comma-separated list of names, read at every open, default
// all of them. Handles belong to the process that opened them.
#include <platform/devices.h>
#include <strings.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include "device.h"

namespace platform {
namespace {

const DeviceDriver* const kDrivers[] = {
    &timerDevice,
    &mouseDevice,
    &gameDevice,
};

constexpr const char* kDefaultDevices = "TIMER0$,MOUSE$,GAME$";
constexpr size_t kMaxOpen = 64;

bool sameDeviceName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// True when PLATFORM_DEVICES lists the name (names are compared without regard to case).
bool deviceListed(std::string_view name) {
    const char* setting = std::getenv("PLATFORM_DEVICES");
    std::string_view list = setting ? setting : kDefaultDevices;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
        if (sameDeviceName(entry, name)) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// One open device. A request in progress keeps it alive, so the driver's close runs only after
// the last request on it has returned.
struct OpenDevice {
    const DeviceDriver* driver;
    void* context;
    OpenDevice(const DeviceDriver* d, void* c) : driver(d), context(c) {}
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;
    ~OpenDevice() {
        if (driver->close) driver->close(context);
    }
};

struct HandleTable {
    std::mutex lock;
    std::array<std::shared_ptr<OpenDevice>, kMaxOpen> slots;
    std::array<uint16_t, kMaxOpen> generations{};
};

HandleTable& table() {
    static HandleTable* t = new HandleTable;  // never destroyed: threads may outlive teardown
    return *t;
}

// Handles are never 0: the slot number plus one in the low byte, a generation above it, so a
// closed handle is refused even after its slot is reused.
HFILE makeHandle(size_t slot, uint16_t generation) {
    return (static_cast<HFILE>(generation) << 8) | static_cast<HFILE>(slot + 1);
}

// The slot of a live handle, or kMaxOpen. The table's lock must be held.
size_t slotOf(const HandleTable& t, HFILE handle) {
    size_t slot = (handle & 0xFF) - 1;
    if ((handle & 0xFF) == 0 || slot >= kMaxOpen || !t.slots[slot]) return kMaxOpen;
    if (handle >> 8 != t.generations[slot]) return kMaxOpen;
    return slot;
}

std::shared_ptr<OpenDevice> find(HFILE handle) {
    HandleTable& t = table();
    std::lock_guard guard(t.lock);
    size_t slot = slotOf(t, handle);
    return slot == kMaxOpen ? nullptr : t.slots[slot];
}

}  // namespace
}  // namespace platform

using namespace platform;

extern "C" {

APIRET DosOpen(PCSZ name, HFILE* handle, PULONG action, ULONG /*size*/, ULONG /*attribute*/,
               ULONG /*openFlags*/, ULONG /*openMode*/, PVOID /*extendedAttributes*/) {
    if (!name || !handle) return ERROR_INVALID_PARAMETER;
    const DeviceDriver* driver = nullptr;
    for (const DeviceDriver* candidate : kDrivers)
        if (sameDeviceName(candidate->name, name)) driver = candidate;
    if (!driver || !deviceListed(driver->name)) return ERROR_FILE_NOT_FOUND;

    void* context = nullptr;
    if (driver->open)
        if (APIRET rc = driver->open(&context)) return rc;
    auto device = std::make_shared<OpenDevice>(driver, context);

    HandleTable& t = table();
    std::lock_guard guard(t.lock);
    for (size_t slot = 0; slot < kMaxOpen; ++slot) {
        if (t.slots[slot]) continue;
        uint16_t generation = static_cast<uint16_t>(t.generations[slot] + 1);
        if (generation == 0) generation = 1;
        t.generations[slot] = generation;
        t.slots[slot] = std::move(device);
        *handle = makeHandle(slot, generation);
        if (action) *action = 1;  // the device existed
        return NO_ERROR;
    }
    return ERROR_TOO_MANY_OPEN_FILES;
}

APIRET DosDevIOCtl(HFILE handle, ULONG category, ULONG function, PVOID parameter,
                   ULONG parameterMax, PULONG parameterLength, PVOID data, ULONG dataMax,
                   PULONG dataLength) {
    std::shared_ptr<OpenDevice> device = find(handle);
    if (!device) return ERROR_INVALID_HANDLE;
    if (!device->driver->ioctl) return ERROR_INVALID_FUNCTION;
    return device->driver->ioctl(device->context, category, function, parameter, parameterMax,
                                 parameterLength, data, dataMax, dataLength);
}

APIRET DosClose(HFILE handle) {
    std::shared_ptr<OpenDevice> device;
    {
        HandleTable& t = table();
        std::lock_guard guard(t.lock);
        size_t slot = slotOf(t, handle);
        if (slot == kMaxOpen) return ERROR_INVALID_HANDLE;
        device = std::move(t.slots[slot]);
    }
    return NO_ERROR;  // the driver closes when the last request on the device has returned
}

}  // extern "C"
