// The key table and its three look-ups, checked against the published key list.
#include <gtest/gtest.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

#include "device_input/pm_keys.h"
#include "zentravo.h"

using namespace zentravo;

namespace {

// Compares the key table and its exported look-ups with two lists kept in the test: names by scan
// code, and the keys whose MGL code differs from their scan code. expectedCodes turns the second
// list into a full table; the forward sweep compares against it, and the reverse sweep searches it
// for its own answers, so neither takes its expectation from pmKeys. Further tests pin chosen
// examples, arguments outside the table and the identity of the name pointers. The tests share
// only constants and need no order among themselves. The initialiser here is a namespace-scope
// call, so it runs before the test bodies.
const std::string machineChosen = testing_support::useOwnMachine("key-table");

// Every key name by PM scan code, as the client sees it.
constexpr std::array<const char*, 111> kNames = {"Invalid",
                                                 "ESC",
                                                 "1",
                                                 "2",
                                                 "3",
                                                 "4",
                                                 "5",
                                                 "6",
                                                 "7",
                                                 "8",
                                                 "9",
                                                 "0",
                                                 "-",
                                                 "=",
                                                 "Backspace",
                                                 "TAB",
                                                 "Q",
                                                 "W",
                                                 "E",
                                                 "R",
                                                 "T",
                                                 "Y",
                                                 "U",
                                                 "I",
                                                 "O",
                                                 "P",
                                                 "[",
                                                 "]",
                                                 "Enter",
                                                 "Left control",
                                                 "A",
                                                 "S",
                                                 "D",
                                                 "F",
                                                 "G",
                                                 "H",
                                                 "J",
                                                 "K",
                                                 "L",
                                                 "Semicolon",
                                                 "Apostrophe",
                                                 "Tilde",
                                                 "Left shift",
                                                 "Backslash",
                                                 "Z",
                                                 "X",
                                                 "C",
                                                 "V",
                                                 "B",
                                                 "N",
                                                 "M",
                                                 "Comma",
                                                 "Period",
                                                 "Slash",
                                                 "Right shift",
                                                 "Keypad *",
                                                 "Left ALT",
                                                 "Spacebar",
                                                 "Caps Lock",
                                                 "F1",
                                                 "F2",
                                                 "F3",
                                                 "F4",
                                                 "F5",
                                                 "F6",
                                                 "F7",
                                                 "F8",
                                                 "F9",
                                                 "F10",
                                                 "Num lock",
                                                 "Scroll lock",
                                                 "Keypad 7",
                                                 "Keypad 8",
                                                 "Keypad 9",
                                                 "Keypad -",
                                                 "Keypad 4",
                                                 "Keypad 5",
                                                 "Keypad 6",
                                                 "Keypad +",
                                                 "Keypad 1",
                                                 "Keypad 2",
                                                 "Keypad 3",
                                                 "Keypad 0",
                                                 "Keypad period",
                                                 "Sys Request",
                                                 "?Key 85?",
                                                 "?Key 86?",
                                                 "F11",
                                                 "F12",
                                                 "?Key 89?",
                                                 "Keypad Enter",
                                                 "Right control",
                                                 "Keypad /",
                                                 "Print Screen",
                                                 "Right ALT",
                                                 "Pause - no MGL equivalent!",
                                                 "Home",
                                                 "Up arrow",
                                                 "Page Up",
                                                 "Left arrow",
                                                 "Right arrow",
                                                 "End",
                                                 "Down arrow",
                                                 "Page Down",
                                                 "Insert",
                                                 "Delete",
                                                 "?Key 106?",
                                                 "?Key 107?",
                                                 "?Key 108?",
                                                 "?Key 109?",
                                                 "Break - no MGL equivalent!"};

// The keys whose MGL code differs from their scan code: (scan code, MGL code).
constexpr std::array<std::pair<int, int>, 25> kRemapped = {{
    {71, 104}, {72, 100}, {73, 106}, {75, 98},  {77, 99},  {79, 105}, {80, 101},
    {81, 107}, {82, 102}, {83, 103}, {90, 96},  {91, 108}, {92, 97},  {93, 84},
    {94, 109}, {96, 71},  {97, 72},  {98, 73},  {99, 75},  {100, 77}, {101, 79},
    {102, 80}, {103, 81}, {104, 82}, {105, 83},
}};

// The MGL code every scan code should carry, built from the list above alone.
std::array<int, 111> expectedCodes() {
    // The braces zero the array, though the next loop writes every element anyway.
    std::array<int, 111> codes{};
    // Most keys carry their own scan code as MGL code, so the table starts as the identity, for
    // example 16 for "Q".
    for (int scan = 0; scan < 111; ++scan) codes[scan] = scan;
    // This must come after the identity loop, which would otherwise overwrite the exceptions:
    // codes[93] is first 93 and then 84. The result is not one-to-one. 84, 106, 107, 108 and 109
    // are each carried by two scan codes, and 90 to 94 by none, which is what the reverse look-up
    // tests depend on.
    for (auto [scan, code] : kRemapped) codes[scan] = code;
    return codes;
}

// Reads each name through the exported function and straight from the table, so a failure shows
// whether the look-up or the table entry is wrong. EXPECT_STREQ compares the text, not the
// pointers.
TEST(KeyTable, EveryScanCodeHasItsName) {
    for (int scan = 0; scan < 111; ++scan) {
        // Adds the scan code to any failure message below; the EXPECT checks do not stop the loop,
        // so one run lists every wrong entry.
        SCOPED_TRACE(scan);
        EXPECT_STREQ(KVC_getKeyName(scan), kNames[scan]);
        EXPECT_STREQ(pmKeys[scan].keyName, kNames[scan]);
    }
}

TEST(KeyTable, EveryScanCodeHasItsMglCode) {
    const auto codes = expectedCodes();
    // Counts the remapped keys from the library's answers rather than from kRemapped.
    int differing = 0;
    for (int scan = 0; scan < 111; ++scan) {
        SCOPED_TRACE(scan);
        EXPECT_EQ(KVC_PMkeyToMGLKeycode(scan), codes[scan]);
        EXPECT_EQ(pmKeys[scan].mglKey, codes[scan]);
        if (KVC_PMkeyToMGLKeycode(scan) != scan) ++differing;
    }
    // Pins the size of the exception list: the per-key checks alone would still pass if the table
    // and kRemapped were changed together. Adding or removing a remapped key means changing this
    // number as well as the array size.
    EXPECT_EQ(differing, 25);
}

// Literal expectations that do not pass through kNames or kRemapped, covering both ends of the
// table, unchanged keys and remapped ones. Scan codes 93 and 84 both give MGL code 84, and "Up
// arrow" takes 72, the scan code of "Keypad 8", which itself moves to 100.
TEST(KeyTable, NamedExamples) {
    struct Case {
        int scan;
        const char* name;
        int mgl;
    };
    const Case cases[] = {
        {0, "Invalid", 0},
        {110, "Break - no MGL equivalent!", 110},
        {97, "Up arrow", 72},
        {72, "Keypad 8", 100},
        {16, "Q", 16},
        {95, "Pause - no MGL equivalent!", 95},
        {93, "Print Screen", 84},
        {84, "Sys Request", 84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scan);
        EXPECT_STREQ(KVC_getKeyName(c.scan), c.name);
        EXPECT_EQ(KVC_PMkeyToMGLKeycode(c.scan), c.mgl);
    }
}

// The reverse look-up returns the lowest scan code carrying the code, or 0.
TEST(KeyTable, ReverseLookupTakesTheFirstMatch) {
    const auto codes = expectedCodes();
    // The range reaches past a byte on both sides, so a look-up that cut its argument to 8 bits
    // would fail: 328 and -184 both have the low byte 72, yet must give 0 and not scan code 97.
    for (int mgl = -300; mgl < 600; ++mgl) {
        // 0 stands both for no match, as with 90, and for a real match at scan code 0, whose MGL
        // code is 0; the result alone cannot tell them apart.
        int expected = 0;
        for (int scan = 0; scan < 111; ++scan) {
            if (codes[scan] == mgl) {
                expected = scan;
                // Stopping at the first hit makes the lowest scan code win: 106 is carried by 73
                // and by 106, and 73 is expected.
                break;
            }
        }
        SCOPED_TRACE(mgl);
        EXPECT_EQ(KVC_MGLkeyToPMKeycode(mgl), expected);
    }
}

TEST(KeyTable, ReverseLookupExamples) {
    // The pairs are (MGL code, scan code), the reverse of the order in kRemapped. 84, 106, 107,
    // 108 and 109 have two carriers each and expect the lower one; 111, 255, the negative values,
    // 256 + 72 and INT_MAX have none and expect 0.
    const std::pair<int, int> cases[] = {
        {72, 97},     {100, 72},    {84, 84}, {106, 73}, {107, 81},     {108, 91},
        {109, 94},    {0, 0},       {111, 0}, {-1, 0},   {256 + 72, 0}, {255, 0},
        {INT_MIN, 0}, {INT_MAX, 0}, {96, 90}, {71, 96},
    };
    for (auto [mgl, scan] : cases) {
        SCOPED_TRACE(mgl);
        EXPECT_EQ(KVC_MGLkeyToPMKeycode(mgl), scan);
    }
}

TEST(KeyTable, ArgumentsOutsideTheTableGetTheInvalidEntry) {
    // -1 and 111 are the first values beyond either end of the table. INT_MIN + 1 has the low byte
    // 1, so a look-up that narrowed its argument before the range check would answer "ESC" instead
    // of "Invalid".
    for (int scan : {-1, 111, 112, 255, 256, 1000, INT_MIN, INT_MAX, INT_MIN + 1}) {
        SCOPED_TRACE(scan);
        EXPECT_STREQ(KVC_getKeyName(scan), "Invalid");
        EXPECT_EQ(KVC_PMkeyToMGLKeycode(scan), 0);
    }
}

TEST(KeyTable, NamesAreStableLibraryText) {
    // The same pointer every time: the client may keep it.
    for (int scan = 0; scan < 111; ++scan) EXPECT_EQ(KVC_getKeyName(scan), pmKeys[scan].keyName);
}

}  // namespace
