// GAME$: the joystick driver over the machine's joysticks, answering the requests that
// <platform/game_device.h> lays out. Both indexed records are zeroed before they are filled.
#include <platform/errors.h>
#include <platform/game_device.h>
#include <platform/joysticks.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "device.h"

namespace platform {
namespace {

using namespace game;

// The extended interface came with versions above 0x20; PLATFORM_GAME_VERSION gives another
// version (decimal or 0x hexadecimal), so an older driver can be tried.
constexpr uint32_t kDefaultVersion = 0x0200;

std::optional<uint32_t> versionSetting() {
    const char* text = std::getenv("PLATFORM_GAME_VERSION");
    if (!text || !*text) return kDefaultVersion;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (*end || value > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(value);
}

APIRET gameOpen(void** context) {
    // The version is fixed when the device is opened, as a loaded driver's would be.
    const std::optional<uint32_t> version = versionSetting();
    if (!version) {
        std::fprintf(stderr, "GAME$: PLATFORM_GAME_VERSION is not a 32-bit number\n");
        return ERROR_INVALID_PARAMETER;
    }
    *context = reinterpret_cast<void*>(static_cast<uintptr_t>(*version));
    return NO_ERROR;
}

void put32(uint8_t* record, size_t offset, uint32_t value) {
    std::memcpy(record + offset, &value, 4);
}

void put16(uint8_t* record, size_t offset, uint16_t value) {
    std::memcpy(record + offset, &value, 2);
}

// The joystick index of a request's parameter block, if one was given.
std::optional<uint32_t> indexParameter(PVOID parameter, ULONG parameterMax) {
    if (!parameter || parameterMax < 4) return std::nullopt;
    uint32_t index = 0;
    std::memcpy(&index, parameter, 4);
    return index;
}

APIRET gameIoctl(void* context, ULONG category, ULONG function, PVOID parameter, ULONG parameterMax,
                 PULONG parameterLength, PVOID data, ULONG dataMax, PULONG dataLength) {
    if (category != kCategory) return ERROR_INVALID_FUNCTION;
    auto* out = static_cast<uint8_t*>(data);
    if (function == kQueryVersion) {
        if (!out || dataMax < 4) return ERROR_INVALID_PARAMETER;
        put32(out, 0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context)));
        if (parameterLength) *parameterLength = 0;
        if (dataLength) *dataLength = 4;
        return NO_ERROR;
    }
    if (function != kQueryCaps && function != kQueryState) return ERROR_INVALID_FUNCTION;
    const ULONG size = static_cast<ULONG>(function == kQueryCaps ? kCapsBytes : kStateBytes);
    const std::optional<uint32_t> index = indexParameter(parameter, parameterMax);
    if (!index || !out || dataMax < size) return ERROR_INVALID_PARAMETER;
    JoystickReading reading{};
    if (*index >= static_cast<uint32_t>(kMaxJoysticks) ||
        !readJoystick(static_cast<int>(*index), &reading))
        return ERROR_INVALID_PARAMETER;  // no such joystick
    std::memset(out, 0, size);
    if (function == kQueryCaps) {
        const uint32_t count = static_cast<uint32_t>(joystickCount());
        std::snprintf(reinterpret_cast<char*>(out), kCapsNameBytes, "%s joystick %u",
                      reading.source == JoystickSource::Host ? "Host" : "Virtual", *index + 1);
        put32(out, kCapsJoystickCount, count);
        put32(out, kCapsAxes, 2);
        put32(out, kCapsButtons, 16);
        out[kCapsJoystickCountByte] = static_cast<uint8_t>(count);
    } else {
        put32(out, kStateIndex, *index);
        put16(out, kStateX, static_cast<uint16_t>(reading.x));
        put16(out, kStateY, static_cast<uint16_t>(reading.y));
        put16(out, kStateButtons, reading.buttons);
    }
    if (parameterLength) *parameterLength = 4;
    if (dataLength) *dataLength = size;
    return NO_ERROR;
}

void gameClose(void*) {}

}  // namespace

const DeviceDriver gameDevice = {game::kDeviceName, gameOpen, gameIoctl, gameClose};

}  // namespace platform
