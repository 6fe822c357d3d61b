// MOUSE$: the pointer's constraint rectangle as the mouse device exchanges it. Category 7,
// function 0x6D reads and 0x6C sets the 8-byte region: four unsigned 16-bit values, first corner
// x and y, second corner x and y, in screen coordinates with y downwards, corners inclusive.
#include <platform/desktop.h>
#include <platform/errors.h>

#include <cstring>

#include "device.h"

namespace platform {
namespace {

constexpr ULONG kCategoryMouse = 7;
constexpr ULONG kSetConstraint = 0x6C;
constexpr ULONG kQueryConstraint = 0x6D;
constexpr ULONG kRegionBytes = 8;

APIRET mouseOpen(void** context) {
    *context = nullptr;
    return NO_ERROR;
}

APIRET mouseIoctl(void*, ULONG category, ULONG function, PVOID, ULONG, PULONG parameterLength,
                  PVOID data, ULONG dataMax, PULONG dataLength) {
    if (category != kCategoryMouse || (function != kSetConstraint && function != kQueryConstraint))
        return ERROR_INVALID_FUNCTION;
    if (parameterLength) *parameterLength = 0;
    if (!data || dataMax < kRegionBytes) return ERROR_INVALID_PARAMETER;
    uint16_t region[4];
    if (function == kQueryConstraint) {
        if (!queryPointerConstraint(region)) return ERROR_INVALID_FUNCTION;
        std::memcpy(data, region, kRegionBytes);
    } else {
        std::memcpy(region, data, kRegionBytes);
        if (!setPointerConstraint(region)) return ERROR_INVALID_PARAMETER;
    }
    if (dataLength) *dataLength = kRegionBytes;
    return NO_ERROR;
}

void mouseClose(void*) {}

}  // namespace

const DeviceDriver mouseDevice = {"MOUSE$", mouseOpen, mouseIoctl, mouseClose};

}  // namespace platform
