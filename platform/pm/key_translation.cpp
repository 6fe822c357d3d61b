// PM scan codes (the keyboard's set-1 codes, with PM's own codes 0x5A-0x6E for the keys that
// the keyboard sends with a prefix) to characters and virtual keys.
#include "internal/key_translation.h"

#include <platform/pm.h>

#include <cstring>

namespace platform::pm {
namespace {

struct ScanCharacter {
    uint8_t scan;
    char character;  // the same with and without shift
};
// Keys outside the two rows whose character does not change with shift: space, the keypad's
// operators and its Enter.
constexpr ScanCharacter kSameShifted[] = {
    {0x39, ' '}, {0x37, '*'}, {0x4A, '-'}, {0x4E, '+'}, {0x5C, '/'}, {0x5A, '\r'},
};

struct ScanVirtualKey {
    uint8_t scan;
    USHORT virtualKey;
};
// Scan codes with a virtual key (F1-F10, 0x3B-0x44, follow from their order).
constexpr ScanVirtualKey kVirtualKeys[] = {
    {0x01, VK_ESC},       {0x0E, VK_BACKSPACE}, {0x0F, VK_TAB},     {0x1C, VK_NEWLINE},
    {0x1D, VK_CTRL},      {0x5B, VK_CTRL},      {0x2A, VK_SHIFT},   {0x36, VK_SHIFT},
    {0x38, VK_ALT},       {0x5E, VK_ALT},       {0x39, VK_SPACE},   {0x3A, VK_CAPSLOCK},
    {0x45, VK_NUMLOCK},   {0x57, VK_F1 + 10},   {0x58, VK_F1 + 11}, {0x5A, VK_ENTER},
    {0x5D, VK_PRINTSCRN}, {0x5F, VK_PAUSE},     {0x60, VK_HOME},    {0x61, VK_UP},
    {0x62, VK_PAGEUP},    {0x63, VK_LEFT},      {0x64, VK_RIGHT},   {0x65, VK_END},
    {0x66, VK_DOWN},      {0x67, VK_PAGEDOWN},  {0x68, VK_INSERT},  {0x69, VK_DELETE},
    {0x6E, VK_BREAK},
};

}  // namespace

// Looks the scan code up in the two character rows of a US keyboard and the tables above.
KeyMeaning keyMeaning(uint8_t scan) {
    static const char* const plainRow =
        "\0\x1b"
        "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./";
    static const char* const shiftRow =
        "\0\x1b"
        "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?";
    constexpr uint8_t rowLength = 0x36;  // scan codes 0x00-0x35 have a character
    KeyMeaning k;
    if (scan < rowLength) {
        k.plain = plainRow[scan];
        k.shifted = shiftRow[scan];
    }
    for (const ScanCharacter& c : kSameShifted)
        if (c.scan == scan) k.plain = k.shifted = c.character;
    for (const ScanVirtualKey& v : kVirtualKeys)
        if (v.scan == scan) k.virtualKey = v.virtualKey;
    if (scan >= 0x3B && scan <= 0x44) k.virtualKey = static_cast<uint16_t>(VK_F1 + (scan - 0x3B));
    return k;
}

}  // namespace platform::pm
