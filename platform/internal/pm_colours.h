// Every colour PM paints its own windows and controls with. They open the machine's system
// palette (platform/screen/screen_palette.cpp), so an 8-bit desktop shows each of them exactly.
#pragma once

#include <cstdint>

namespace platform::pm {

// The desktop, frames and their popup menus.
inline constexpr uint32_t kDesktopColor = 0x3A6EA5;
inline constexpr uint32_t kFaceColor = 0xC8C8C8;
inline constexpr uint32_t kShadowColor = 0x404040;
inline constexpr uint32_t kTitleActive = 0x1C3C8C;
inline constexpr uint32_t kTitleInactive = 0x8C8C8C;
inline constexpr uint32_t kTitleText = 0xFFFFFF;
inline constexpr uint32_t kInactiveText = 0xE8E8E8;
inline constexpr uint32_t kGlyphColor = 0x000000;
inline constexpr uint32_t kMenuColor = 0xECECEC;
inline constexpr uint32_t kMenuDisabled = 0x909090;

// The dialog look.
inline constexpr uint32_t kFace = 0xC8C8C8;
inline constexpr uint32_t kLight = 0xF4F4F4;
inline constexpr uint32_t kShadow = 0x707070;
inline constexpr uint32_t kDark = 0x202020;
inline constexpr uint32_t kText = 0x000000;
inline constexpr uint32_t kDisabledText = 0x8A8A8A;
inline constexpr uint32_t kField = 0xFFFFFF;
inline constexpr uint32_t kHighlight = 0x1C3C8C;
inline constexpr uint32_t kHighlightText = 0xFFFFFF;
inline constexpr uint32_t kScrollTrack = 0xE0E0E0;

inline constexpr uint32_t kPmColours[] = {
    kDesktopColor, kFaceColor,    kShadowColor, kTitleActive,   kTitleInactive,
    kTitleText,    kInactiveText, kGlyphColor,  kMenuColor,     kMenuDisabled,
    kFace,         kLight,        kShadow,      kDark,          kText,
    kDisabledText, kField,        kHighlight,   kHighlightText, kScrollTrack,
};

}  // namespace platform::pm
