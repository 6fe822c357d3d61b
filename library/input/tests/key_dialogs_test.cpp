// The key-definition dialogs driven as a person would: keys and pointer clicks written at the
// machine's input entry reach the dialogs, which run on the test's thread like on the display
// thread of a game.
#include <gtest/gtest.h>
#include <platform/desktop.h>
#include <platform/pm.h>
#include <platform/prf.h>
#include <testing/message_pump.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "input/key_definition_table.h"
#include "input/key_definitions.h"
#include "input/tests/log_folder.h"
#include "state/client.h"

using namespace zentravo;

namespace fs = std::filesystem;

namespace {

// Initialised before main runs, so the machine is chosen before any fixture calls WinInitialize.
const std::string machineChosen = testing_support::useOwnMachine("key-dialogs");

// MGL key codes and the key buttons (100 + PM scan code).
constexpr int32_t kF1 = 59, kF2 = 60, kA = 30, kB = 48, kUpArrow = 72, kKeypad8 = 100;
// A button's id follows the PM scan code, not the MGL code, and the two differ for some keys:
// keypad 8 is button 100 + 72 = 172 but MGL code 100, while Up arrow is button 100 + 97 = 197 and
// MGL code 72.
constexpr ULONG kButtonF1 = 159, kButtonF2 = 160, kButtonA = 130, kButtonB = 148, kButtonUp = 197,
                kButtonKeypad8 = 172, kButtonKeypad9 = 173;
// Controls of the key-definition dialog.
constexpr ULONG kList = 101, kPress = 102, kRelease = 103, kWait = 104, kRepeat = 105,
                kSelect = 106, kPicked = 107, kCombo = 108, kSpin = 109, kAdd = 111, kDelete = 113;
// Scan codes.
constexpr uint8_t kScanEnter = 0x1C, kScanEsc = 0x01, kScanUp = 0x61, kScanDown = 0x66;

// One inputEvent call without its third argument. The defaulted comparison is what lets EXPECT_EQ
// compare whole vectors of them.
struct Seen {
    int32_t kind, key;
    bool operator==(const Seen&) const = default;
};
// At namespace scope because the callback that fills it is a lambda without captures, stored in
// mglevents. A test has to clear it before it starts recording.
std::vector<Seen> played;

// Every test gets its own anchor block and message queue and an empty definition table, while the
// log folder is shared by the suite. The helpers are public because the lambdas in the table of
// refused edits call them through a KeyDialogs reference, which protected access would not allow
// from a derived test class.
class KeyDialogs : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { input_test::enterLogFolder("key-dialogs", &folder, &before); }
    static void TearDownTestSuite() { input_test::leaveLogFolder(folder, before); }
    void SetUp() override {
        hab = WinInitialize(0);
        ASSERT_NE(hab, 0u);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, 0u);
        clearTable();
        mglclient.hwndFrame = 0;
    }
    // Several tests end with their dialogs still open, so the handles are zeroed here; otherwise
    // picture() and definition() would return windows of an earlier test's queue.
    void TearDown() override {
        std::atomic_ref(mglclient.hwndKeyboardDlg).store(0);
        std::atomic_ref(mglclient.hwndKeyDefDlg).store(0);
        clearTable();
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    // The table outlives a test, so each key is emptied both before and after it. A null pointer
    // with a count of 0 stores a definition without steps.
    static void clearTable() {
        for (int32_t key = 0; key < KEYDEF_KEYS; ++key) keyDefinitionReplace(key, nullptr, 0);
    }

  public:
    // Handles everything that the input so far and the dialogs' own messages caused.
    void pump() { testing_support::pumpMessages(hab); }
    // Press and release are both injected before the pump, so the dialogs handle them in one go.
    void key(uint8_t scan) {
        platform::injectKey(scan, true);
        platform::injectKey(scan, false);
        pump();
    }
    // Clicks in the middle of the control's width, 4 pels below its top edge. PM's y axis points
    // up, so in a control 40 wide and 20 high that is (20, 16). The point is then mapped to
    // desktop coordinates, since the click is injected at a place on the desktop and not sent to
    // the window.
    void click(HWND h) {
        RECTL r{};
        WinQueryWindowRect(h, &r);
        POINTL p{r.xRight / 2, r.yTop - 4};
        WinMapWindowPoints(h, HWND_DESKTOP, &p, 1);
        platform::injectPointerTo(p.x, p.y);
        platform::injectButton(1, true);
        platform::injectButton(1, false);
        pump();
    }
    // Returns 0 when no picture is open; the tests use that to see that a dialog has closed.
    static HWND picture() { return std::atomic_ref(mglclient.hwndKeyboardDlg).load(); }
    static HWND definition() { return std::atomic_ref(mglclient.hwndKeyDefDlg).load(); }
    // A failed ASSERT returns only from this helper, not from the test that called it, so later
    // steps still run. The same holds for open() and pick().
    void clickIn(HWND dialog, ULONG id) {
        HWND h = WinWindowFromID(dialog, id);
        ASSERT_NE(h, 0u) << "no control " << id;
        click(h);
    }
    // Opens the picture and the definition of the key behind the button.
    void open(ULONG button) {
        // The click on a key's button is what creates the definition dialog; it exists once the
        // pump inside click() has run.
        KVC_customizeKeyboard();
        pump();
        ASSERT_NE(picture(), 0u);
        clickIn(picture(), button);
        ASSERT_NE(definition(), 0u);
    }
    // "Select a key..." and the key's button in the picture.
    void pick(ULONG button) {
        // The picture stays hidden while a definition is being edited. It appears only for the
        // choice of a key and hides again once a button is clicked, and both changes are checked
        // here.
        clickIn(definition(), kSelect);
        ASSERT_TRUE(WinIsWindowVisible(picture()));
        clickIn(picture(), button);
        EXPECT_FALSE(WinIsWindowVisible(picture()));
    }
    // Reads the list box and the combo box alike, since both answer the LM_ messages. A text is
    // cut to the 128 bytes of the buffer, including its terminator.
    std::vector<std::string> items(ULONG id) {
        std::vector<std::string> out;
        auto n =
            LONGFROMMR(WinSendDlgItemMsg(definition(), id, LM_QUERYITEMCOUNT, nullptr, nullptr));
        for (ULONG i = 0; i < n; ++i) {
            char text[128];
            WinSendDlgItemMsg(definition(), id, LM_QUERYITEMTEXT,
                              MPFROM2SHORT(static_cast<USHORT>(i), sizeof text), text);
            out.push_back(text);
        }
        return out;
    }
    // Starting at LIT_FIRST asks for the first selected item. The cast back to LONG makes an
    // answer of "nothing selected" compare equal to LIT_NONE, which is negative.
    LONG selection(ULONG id) {
        return static_cast<LONG>(
            LONGFROMMR(WinSendDlgItemMsg(definition(), id, LM_QUERYSELECTION,
                                         MPFROMLONG(static_cast<ULONG>(LIT_FIRST)), nullptr)));
    }
    // Sent as a message and not clicked, so no pump is needed before the result is read.
    void select(LONG index) {
        WinSendDlgItemMsg(definition(), kList, LM_SELECTITEM, MPFROMLONG(static_cast<ULONG>(index)),
                          MPFROMLONG(TRUE));
    }
    std::string text(HWND dialog, ULONG id) {
        char buf[600];
        WinQueryDlgItemText(dialog, id, sizeof buf, buf);
        return buf;
    }
    bool enabled(ULONG id) {
        return !(WinQueryWindowULong(WinWindowFromID(definition(), id), QWL_STYLE) & WS_DISABLED);
    }
    // A running count, so the tests compare it with a value taken just before the action.
    static uint32_t alarms() { return platform::desktopAlarms().warning; }
    // Whether the desktop point lies in the window's visible region (what it may draw on).
    static bool visibleAt(HWND hwnd, POINTL p) {
        // The region's rectangles are in window coordinates, hence the mapping of the point before
        // the comparison. At most 64 rectangles are read; if the query fails, crcReturned stays 0
        // and the answer is false. Left and bottom edges belong to a rectangle, right and top
        // edges do not.
        HPS ps = WinGetPS(hwnd);
        HRGN rgn = GpiCreateRegion(ps, 0, nullptr);
        std::vector<RECTL> rects(64);
        RGNRECT control{1, static_cast<ULONG>(rects.size()), 0, RECTDIR_LFRT_TOPBOT};
        if (WinQueryVisibleRegion(hwnd, rgn) != RGN_ERROR)
            GpiQueryRegionRects(ps, rgn, nullptr, &control, rects.data());
        GpiDestroyRegion(ps, rgn);
        WinReleasePS(ps);
        WinMapWindowPoints(HWND_DESKTOP, hwnd, &p, 1);
        for (ULONG i = 0; i < control.crcReturned; ++i)
            if (p.x >= rects[i].xLeft && p.x < rects[i].xRight && p.y >= rects[i].yBottom &&
                p.y < rects[i].yTop)
                return true;
        return false;
    }

    HAB hab = 0;
    HMQ hmq = 0;
    // Static because the suite's set-up and tear-down are static functions; "before" is the folder
    // to return to at the end.
    static inline fs::path folder, before;
};

// Follows one definition through its whole life: built by clicks, stored by Ok, written to a
// profile, and finally played.
TEST_F(KeyDialogs, BuildsPressAWait3RepeatAndItIsStoredSavedAndPlayed) {
    open(kButtonF1);
    EXPECT_FALSE(WinIsWindowVisible(picture()));
    char title[128];
    WinQueryWindowText(definition(), sizeof title, title);
    EXPECT_STREQ(title, "Key Definition: F1");
    // An empty definition starts at "Press a key" with only its controls enabled.
    EXPECT_TRUE(enabled(kSelect));
    EXPECT_FALSE(enabled(kCombo));
    EXPECT_FALSE(enabled(kSpin));

    clickIn(definition(), kSelect);
    EXPECT_EQ(text(picture(), 300), "Key Definition: F1 - Which key do you want to press?");
    clickIn(picture(), kButtonA);
    EXPECT_EQ(text(definition(), kPicked), "~A");
    // After the choice the focus must be back in the definition dialog, either on its window or on
    // one of its direct children.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP) == definition() ||
                  WinQueryWindow(WinQueryFocus(HWND_DESKTOP), QW_PARENT) == definition(),
              true);
    clickIn(definition(), kAdd);
    clickIn(definition(), kWait);
    EXPECT_TRUE(enabled(kSpin));
    EXPECT_FALSE(enabled(kSelect));
    clickIn(definition(), kSpin);  // the field: focus, no change
    // The field starts at 1, so two Up keys give 3.
    key(kScanUp);
    key(kScanUp);
    LONG frames = 0;
    WinSendDlgItemMsg(definition(), kSpin, SPBM_QUERYVALUE, &frames, nullptr);
    ASSERT_EQ(frames, 3);
    clickIn(definition(), kAdd);
    clickIn(definition(), kRepeat);
    // The repeat is a check box and not a list item, so the list shows two entries although three
    // steps are stored.
    EXPECT_EQ(items(kList), (std::vector<std::string>{"Press ~A", "Wait 3 frames"}));
    key(kScanEnter);  // Ok, the default button
    EXPECT_EQ(picture(), 0u);
    EXPECT_EQ(definition(), 0u);

    const std::vector<KeyDefStep> expected{
        {KEYDEF_PRESS, kA}, {KEYDEF_WAIT, 3}, {KEYDEF_REPEAT, 0}};
    EXPECT_EQ(keyDefinitionSteps(kF1), expected);

    KVC_saveCustomKeyboard("DIALOGS.INI", "Keyboard settings", "Customizations");
    HINI ini = PrfOpenProfile(0, "DIALOGS.INI");
    uint8_t value[16] = {};
    // On input the size of the buffer, on return the number of bytes the profile held.
    ULONG length = sizeof value;
    ASSERT_TRUE(PrfQueryProfileData(ini, "Keyboard settings", "Customizations", value, &length));
    PrfCloseProfile(ini);
    // A record is the key, the number of steps and two bytes for each step: 2 + 2 * 3 = 8 bytes
    // here.
    EXPECT_EQ(std::vector<uint8_t>(value, value + length),
              (std::vector<uint8_t>{kF1, 3, KEYDEF_PRESS, kA, KEYDEF_WAIT, 3, KEYDEF_REPEAT, 0}));

    played.clear();
    mglevents = ClientEvents{};
    mglevents.inputEvent = [](int32_t kind, int32_t a, int32_t) { played.push_back({kind, a}); };
    EXPECT_TRUE(keyDefinitionOffer(kF1, true));
    for (int frame = 0; frame < 6; ++frame) keyDefinitionPlaybackStep();
    // The callback is still set while F1 is released, so the expected list also shows that neither
    // F1 itself nor a release of A is reported.
    EXPECT_TRUE(keyDefinitionOffer(kF1, false));
    mglevents.inputEvent = nullptr;
    // A down, three frames of waiting and one more, then the repeat presses A again.
    EXPECT_EQ(played, (std::vector<Seen>{{INPUT_KEY_DOWN, kA}, {INPUT_KEY_DOWN, kA}}));
}

TEST_F(KeyDialogs, ShowsAnExistingDefinitionAndCancelLeavesItUnchanged) {
    const std::vector<KeyDefStep> before{{KEYDEF_PRESS, kA}, {KEYDEF_WAIT, 3}, {KEYDEF_REPEAT, 0}};
    keyDefinitionReplace(kF2, before.data(), 3);
    open(kButtonF2);
    EXPECT_EQ(items(kList), (std::vector<std::string>{"Press ~A", "Wait 3 frames"}));
    EXPECT_TRUE(
        LONGFROMMR(WinSendDlgItemMsg(definition(), kRepeat, BM_QUERYCHECK, nullptr, nullptr)));
    EXPECT_EQ(selection(kList), 0);
    EXPECT_EQ(text(definition(), kPicked), "~A");
    // Deleting the step and clearing the repeat change only what the dialog holds. The stored
    // definition is replaced on Ok, so Esc must leave all three steps in place.
    clickIn(definition(), kDelete);
    clickIn(definition(), kRepeat);
    key(kScanEsc);
    EXPECT_EQ(picture(), 0u);
    EXPECT_EQ(definition(), 0u);
    EXPECT_EQ(keyDefinitionSteps(kF2), before);
}

// The only step is deleted before Ok. Without the repeat the key ends up with no definition; with
// it, a single repeat step remains and is stored.
TEST_F(KeyDialogs, OkWithAnEmptyListRemovesOrKeepsOnlyTheRepeat) {
    for (bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "repeat checked" : "repeat unchecked");
        const KeyDefStep old[] = {{KEYDEF_PRESS, kA}};
        keyDefinitionReplace(kF1, old, 1);
        open(kButtonF1);
        clickIn(definition(), kDelete);
        if (repeat) clickIn(definition(), kRepeat);
        clickIn(definition(), DID_OK);
        const std::vector<KeyDefStep> expected =
            repeat ? std::vector<KeyDefStep>{{KEYDEF_REPEAT, 0}} : std::vector<KeyDefStep>{};
        EXPECT_EQ(keyDefinitionSteps(kF1), expected);
    }
}

TEST_F(KeyDialogs, RefusedEditsSoundTheAlarmAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(KeyDialogs&)> prepare;  // steps that are accepted
        std::function<void(KeyDialogs&)> refused;  // the edit that is refused
    };
    const Case cases[] = {
        {"press without a chosen key", [](KeyDialogs&) {},
         [](KeyDialogs& t) { t.clickIn(definition(), kAdd); }},
        {"a key pressed twice",
         [](KeyDialogs& t) {
             // A is still held down at the end of the list, so a second press of it is refused.
             t.pick(kButtonA);
             t.clickIn(definition(), kAdd);
         },
         [](KeyDialogs& t) { t.clickIn(definition(), kAdd); }},
        {"nothing to release", [](KeyDialogs& t) { t.clickIn(definition(), kRelease); },
         [](KeyDialogs& t) { t.clickIn(definition(), kAdd); }},
        {"a repeated release",
         [](KeyDialogs& t) {
             // Once the first release is in the list A is no longer held, so the same release
             // cannot be added again.
             t.pick(kButtonA);
             t.clickIn(definition(), kAdd);
             t.clickIn(definition(), kRelease);
             t.clickIn(definition(), kAdd);
         },
         [](KeyDialogs& t) { t.clickIn(definition(), kAdd); }},
        {"delete without a selection", [](KeyDialogs&) {},
         [](KeyDialogs& t) { t.clickIn(definition(), kDelete); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(kButtonF1);
        c.prepare(*this);
        std::vector<std::string> listed = items(kList);
        // Taken after the preparation, so only an alarm from the refused edit is counted.
        uint32_t before = alarms();
        c.refused(*this);
        EXPECT_EQ(alarms(), before + 1);
        EXPECT_EQ(items(kList), listed);
        // Esc drops the accepted steps, so each case starts from an empty definition of F1. The
        // check that follows makes sure the dialog is gone before the next case opens it.
        key(kScanEsc);
        ASSERT_EQ(definition(), 0u);
    }
}

TEST_F(KeyDialogs, PressAfterAReleaseOfTheSameKeyIsAccepted) {
    open(kButtonF1);
    pick(kButtonA);
    clickIn(definition(), kAdd);
    clickIn(definition(), kRelease);
    clickIn(definition(), kAdd);
    // No key is picked again: the dialog remembers A while it is switched to Release and back to
    // Press.
    clickIn(definition(), kPress);
    uint32_t before = alarms();
    clickIn(definition(), kAdd);
    EXPECT_EQ(alarms(), before);
    EXPECT_EQ(items(kList), (std::vector<std::string>{"Press ~A", "Release ~A", "Press ~A"}));
}

TEST_F(KeyDialogs, TheComboBoxListsOnlyTheKeysHeldAtTheSelectedStep) {
    const KeyDefStep steps[] = {
        {KEYDEF_PRESS, kA}, {KEYDEF_PRESS, kB}, {KEYDEF_RELEASE, kA}, {KEYDEF_WAIT, 2}};
    keyDefinitionReplace(kF1, steps, 4);
    open(kButtonF1);
    struct Expect {
        LONG selected;
        std::vector<std::string> held;
        LONG comboSelection;
    };
    // The list holds keys pressed up to and including the selected step, less those released
    // before it. At step 2, the release of A, both A and B are listed; at step 3 that release has
    // taken effect and only B is left.
    const Expect expectations[] = {
        {0, {"~A"}, 0},
        {1, {"~A", "~B"}, 0},
        {2, {"~A", "~B"}, 0},  // the selected release itself still lists its key, selected
        {3, {"~B"}, 0},
    };
    for (const Expect& e : expectations) {
        select(e.selected);
        EXPECT_EQ(items(kCombo), e.held) << "step " << e.selected;
        EXPECT_EQ(selection(kCombo), e.comboSelection);
    }
    EXPECT_TRUE(enabled(kSpin));  // the wait step is selected
    LONG frames = 0;
    WinSendDlgItemMsg(definition(), kSpin, SPBM_QUERYVALUE, &frames, nullptr);
    EXPECT_EQ(frames, 2);
}

TEST_F(KeyDialogs, TheWaitSpinsBetween1And120) {
    open(kButtonF1);
    clickIn(definition(), kWait);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(definition(), kSpin));
    // Down at the lowest value must leave 1 and not wrap round to 120.
    key(kScanDown);
    clickIn(definition(), kAdd);
    clickIn(definition(), kSpin);
    // Each hold is one key-down and 30 repeats without a release between them. Six holds make 186
    // key-downs, more than the 119 steps from 1 to 120, so the value has to stop at the upper
    // limit.
    for (int hold = 0; hold < 6; ++hold) {
        platform::injectKey(kScanUp, true);
        for (int i = 0; i < 30; ++i) platform::injectKey(kScanUp, true);
        platform::injectKey(kScanUp, false);
    }
    pump();
    clickIn(definition(), kAdd);
    EXPECT_EQ(items(kList), (std::vector<std::string>{"Wait 1 frames", "Wait 120 frames"}));
}

TEST_F(KeyDialogs, DeletingTheLastItemSelectsTheNewLastAndTheOnlyLeavesNone) {
    const KeyDefStep steps[] = {{KEYDEF_PRESS, kA}, {KEYDEF_WAIT, 1}};
    keyDefinitionReplace(kF1, steps, 2);
    open(kButtonF1);
    // Step 1 is the last item, so after its deletion the selection has to move back to index 0.
    select(1);
    clickIn(definition(), kDelete);
    EXPECT_EQ(items(kList), (std::vector<std::string>{"Press ~A"}));
    EXPECT_EQ(selection(kList), 0);
    clickIn(definition(), kDelete);
    EXPECT_TRUE(items(kList).empty());
    EXPECT_EQ(selection(kList), LIT_NONE);
    EXPECT_EQ(text(definition(), kPicked), "No key selected");
}

TEST_F(KeyDialogs, CustomizeKeyboardWhileOpenOnlySoundsTheAlarm) {
    open(kButtonF1);
    // Unchanged handles show that the second call neither replaced the open dialogs nor closed
    // them.
    HWND p = picture(), d = definition();
    uint32_t before = alarms();
    KVC_customizeKeyboard();
    pump();
    EXPECT_EQ(alarms(), before + 1);
    EXPECT_EQ(picture(), p);
    EXPECT_EQ(definition(), d);
}

TEST_F(KeyDialogs, KeypadButtonsEditTheirOwnKeysAndKeysWithoutASlotAreRefused) {
    KVC_customizeKeyboard();
    pump();
    uint32_t before = alarms();
    clickIn(picture(), kButtonKeypad9);  // MGL code 106: no definition slot
    EXPECT_EQ(alarms(), before + 1);
    EXPECT_EQ(definition(), 0u);
    EXPECT_TRUE(WinIsWindowVisible(picture()));

    // PM scan code 72 is keypad 8, but MGL code 72 is Up arrow. A definition filed under the scan
    // code would land in the wrong slot, which the last two checks would catch.
    clickIn(picture(), kButtonKeypad8);
    ASSERT_NE(definition(), 0u);
    char title[128];
    WinQueryWindowText(definition(), sizeof title, title);
    EXPECT_STREQ(title, "Key Definition: P 8");
    pick(kButtonUp);  // the cursor block's Up: PM scan code 97, MGL code 72
    clickIn(definition(), kAdd);
    EXPECT_EQ(items(kList), (std::vector<std::string>{"Press Up"}));
    clickIn(definition(), DID_OK);
    EXPECT_EQ(keyDefinitionSteps(kKeypad8), (std::vector<KeyDefStep>{{KEYDEF_PRESS, kUpArrow}}));
    EXPECT_TRUE(keyDefinitionSteps(72).empty());  // the slot of Up arrow, not of "P 8"
}

TEST_F(KeyDialogs, ClosingThePictureAloneForgetsItAndAWindowBelowLosesTheCoveredPart) {
    // Created first, covering the area in which the picture opens, so that the picture lies above
    // it.
    HWND below = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Game", WS_VISIBLE, 0, 0, 1024, 768, 0,
                                 HWND_TOP, 7, nullptr, nullptr);
    ASSERT_NE(below, 0u);
    KVC_customizeKeyboard();
    pump();
    ASSERT_NE(picture(), 0u);
    SWP pos{};
    WinQueryWindowPos(picture(), &pos);
    POINTL centre{pos.x + pos.cx / 2, pos.y + pos.cy / 2};
    // FALSE limits the search to the desktop's immediate children, so the result is the dialog
    // itself and not a button at its centre.
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &centre, FALSE), picture());
    EXPECT_FALSE(visibleAt(below, centre));
    key(kScanEsc);
    EXPECT_EQ(picture(), 0u);
    EXPECT_TRUE(visibleAt(below, centre));
    WinDestroyWindow(below);
}

}  // namespace
