/* The window headers from C, as a game in C uses them: message parameters packed and unpacked
 * again by the helpers, the constants as constant expressions (case labels, static data) of the
 * types C++ code sees, and the library's messages beside PM's. Exits 1 with a line for each
 * failed check. */
#include <platform/pm.h>
#include <stdio.h>
#include <string.h>
#include <zentravo.h>

#define IS_TYPE(type, value) _Generic((value), type : 1, default : 0)

_Static_assert(IS_TYPE(ULONG, WM_CLOSE) && IS_TYPE(ULONG, WM_USER) && IS_TYPE(ULONG, WS_VISIBLE),
               "messages and styles are ULONG");
_Static_assert(IS_TYPE(USHORT, SC_CLOSE) && IS_TYPE(USHORT, KC_ALT) && IS_TYPE(USHORT, DID_OK),
               "commands, key flags and dialog ids are USHORT");
_Static_assert(IS_TYPE(LONG, LIT_END) && LIT_END == -1 && IS_TYPE(LONG, QWL_STYLE),
               "list and window-word indexes are signed");
_Static_assert(IS_TYPE(HWND, HWND_DESKTOP) && IS_TYPE(BOOL, TRUE) && IS_TYPE(APIRET, NO_ERROR),
               "handles, flags and results");
_Static_assert(IS_TYPE(PCSZ, WC_FRAME) && IS_TYPE(PCSZ, WC_BUTTON), "class names are texts");
_Static_assert(WS_VISIBLE == 0x80000000u, "a style with the top bit keeps it");
_Static_assert(WM_PRESENT == WM_USER && WM_CAPTURE == WM_USER + 2, "the library's messages");

/* Static data from the constants, as a game's tables are. */
static const ULONG kFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX;
static const RECTL kRect = {1, 2, 3, 4};

static int failures;

static void check(int ok, const char* what) {
    if (ok) return;
    printf("failed: %s\n", what);
    ++failures;
}

/* A window procedure's switch over the messages a game posts. */
static const char* nameOf(ULONG msg) {
    switch (msg) {
        case WM_PRESENT:
            return "present";
        case WM_TOGGLE_FULLSCREEN:
            return "toggle";
        case WM_CAPTURE:
            return "capture";
        case WM_CLOSE:
            return "close";
        default:
            return "other";
    }
}

int main(void) {
    const MPARAM packed = MPFROM2SHORT(0x1234, 0xABCD);
    check(LONGFROMMP(packed) == 0xABCD1234u, "MPFROM2SHORT puts the first short low");
    check(SHORT1FROMMP(packed) == 0x1234, "SHORT1FROMMP");
    check(SHORT2FROMMP(packed) == 0xABCD, "SHORT2FROMMP");
    check(CHAR3FROMMP(packed) == 0xCD, "CHAR3FROMMP");
    check(CHAR4FROMMP(packed) == 0xAB, "CHAR4FROMMP");
    check(LONGFROMMP(MPFROMLONG(0xFFFFFFFFu)) == 0xFFFFFFFFu, "all 32 bits through MPARAM");
    check(MPFROMLONG(0) == NULL, "0 is the null parameter");
    check(LONGFROMMR(MRFROMLONG(0x80000001u)) == 0x80000001u, "all 32 bits through MRESULT");
    check(HWNDFROMMP(MPFROMHWND(0x80000030u)) == 0x80000030u, "a window handle through MPARAM");
    /* A signed value, as a game passes a coordinate, comes back as its 16-bit pattern. */
    check((SHORT)SHORT1FROMMP(MPFROM2SHORT((USHORT)-5, 7)) == -5, "a negative short");

    check(strcmp(nameOf(WM_PRESENT), "present") == 0 &&
              strcmp(nameOf(WM_TOGGLE_FULLSCREEN), "toggle") == 0 &&
              strcmp(nameOf(WM_CAPTURE), "capture") == 0 &&
              strcmp(nameOf(WM_CLOSE), "close") == 0 && strcmp(nameOf(WM_QUIT), "other") == 0,
          "the messages as case labels");
    check(kFrameFlags == 0x33u, "frame flags as static data");
    check(kRect.xRight - kRect.xLeft == 2, "RECTL as static data");
    return failures == 0 ? 0 : 1;
}
