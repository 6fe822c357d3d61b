// PM scan codes (the keyboard's set-1 codes, with PM's own codes 0x5A-0x6E for the keys that
// the keyboard sends with a prefix) to characters and virtual keys.
#include "internal/key_translation.h"

#include <platform/pm.h>

#include <cstring>

namespace platform::pm {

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
    if (scan == 0x39) k.plain = k.shifted = ' ';
    if (scan == 0x37) k.plain = k.shifted = '*';
    if (scan == 0x4A) k.plain = k.shifted = '-';
    if (scan == 0x4E) k.plain = k.shifted = '+';
    if (scan == 0x5C) k.plain = k.shifted = '/';
    switch (scan) {
        case 0x01:
            k.virtualKey = VK_ESC;
            break;
        case 0x0E:
            k.virtualKey = VK_BACKSPACE;
            break;
        case 0x0F:
            k.virtualKey = VK_TAB;
            break;
        case 0x1C:
            k.virtualKey = VK_NEWLINE;
            break;
        case 0x1D:
        case 0x5B:
            k.virtualKey = VK_CTRL;
            break;
        case 0x2A:
        case 0x36:
            k.virtualKey = VK_SHIFT;
            break;
        case 0x38:
        case 0x5E:
            k.virtualKey = VK_ALT;
            break;
        case 0x39:
            k.virtualKey = VK_SPACE;
            break;
        case 0x3A:
            k.virtualKey = VK_CAPSLOCK;
            break;
        case 0x45:
            k.virtualKey = VK_NUMLOCK;
            break;
        case 0x57:
            k.virtualKey = VK_F1 + 10;
            break;
        case 0x58:
            k.virtualKey = VK_F1 + 11;
            break;
        case 0x5A:
            k.virtualKey = VK_ENTER;
            k.plain = k.shifted = '\r';
            break;
        case 0x5D:
            k.virtualKey = VK_PRINTSCRN;
            break;
        case 0x5F:
            k.virtualKey = VK_PAUSE;
            break;
        case 0x60:
            k.virtualKey = VK_HOME;
            break;
        case 0x61:
            k.virtualKey = VK_UP;
            break;
        case 0x62:
            k.virtualKey = VK_PAGEUP;
            break;
        case 0x63:
            k.virtualKey = VK_LEFT;
            break;
        case 0x64:
            k.virtualKey = VK_RIGHT;
            break;
        case 0x65:
            k.virtualKey = VK_END;
            break;
        case 0x66:
            k.virtualKey = VK_DOWN;
            break;
        case 0x67:
            k.virtualKey = VK_PAGEDOWN;
            break;
        case 0x68:
            k.virtualKey = VK_INSERT;
            break;
        case 0x69:
            k.virtualKey = VK_DELETE;
            break;
        case 0x6E:
            k.virtualKey = VK_BREAK;
            break;
        default:
            if (scan >= 0x3B && scan <= 0x44)
                k.virtualKey = static_cast<uint16_t>(VK_F1 + (scan - 0x3B));
            break;
    }
    return k;
}

}  // namespace platform::pm
