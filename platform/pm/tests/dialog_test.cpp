// Dialogs loaded from a module's resources and driven as a person would: keys and pointer
// clicks written at the machine's input entry, routed by PM to the dialog's controls.
#include <platform/dos.h>
#include <testing/pm_test_support.h>

// Loads a fresh dialog for each test and checks focus order, mnemonics, commands and the controls'
// own behaviour. The helpers inject input and then pump the message queue, so its effects can be
// checked as soon as they return. On the way, the dialog procedure copies commands and
// notifications into one shared record and passes them on to the default procedure. The tests then
// read that record or ask the controls directly by message. The record has to be cleared before
// the dialog is loaded, because WM_INITDLG arrives during loading.
extern "C" const char* pmTestDialogsModule();

namespace {

// The comma expression exists for its side effect: the machine is chosen during static
// initialisation, before any test body can start PM.
const bool machineChosen = (pmtest::chooseMachine("pm-dialog"), true);

using pmtest::PmTest;

constexpr ULONG kDialog = 200;
// These ids have to match the template in the resource module. Ok and Cancel have no constant
// here; the tests write them as 1 and 2, the values of DID_OK and DID_CANCEL.
constexpr ULONG kStatic = 10, kList = 11, kRed = 12, kGreen = 13, kBlue = 14, kCombo = 15,
                kSpin = 16, kCheck = 17, kApply = 18, kBold = 19;

// Scan codes.
constexpr uint8_t kTab = 0x0F, kEnter = 0x1C, kEsc = 0x01, kSpace = 0x39, kShift = 0x2A,
                  kAlt = 0x38, kUp = 0x61, kDown = 0x66, kKeyA = 0x1E, kKeyB = 0x30, kKeyG = 0x22,
                  kKeyH = 0x23, kKeyI = 0x17, kKeyC = 0x2E, kKey4 = 0x05, kBackspace = 0x0E,
                  kF4 = 0x3E;

// What the dialog procedure saw: commands and control notifications, in order.
struct Seen {
    std::vector<USHORT> commands;
    std::vector<std::pair<USHORT, USHORT>> controls;  // id, notification
    // Starts as true so that a WM_INITDLG that never arrives fails the test that expects false.
    bool visibleAtInit = true;
    HWND initFocus = 0;
};
// Global because a window procedure gets no pointer to the fixture; SetUp replaces it, so nothing
// carries over between tests.
Seen seen;

// Only records and never answers a message itself, so what the tests see is the default dialog
// behaviour.
MRESULT testDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            seen.visibleAtInit = WinIsWindowVisible(hwnd);
            seen.initFocus = HWNDFROMMP(mp1);
            break;
        case WM_COMMAND:
            seen.commands.push_back(SHORT1FROMMP(mp1));
            break;
        case WM_CONTROL:
            seen.controls.emplace_back(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
            break;
        default:
            break;
    }
    // Recorded messages must still get here: the default handling of WM_COMMAND is what hides the
    // dialog, which the command tests check.
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class Dialog : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        // Must come before WinLoadDlg: clearing afterwards would wipe what WM_INITDLG recorded.
        seen = Seen{};
        ASSERT_EQ(DosQueryModuleHandle(pmTestDialogsModule(), &module), NO_ERROR);
        dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, testDialogProc, module, kDialog, nullptr);
        ASSERT_NE(dlg, 0u) << WinGetLastError(hab);
        pumpAll();
    }

  public:
    // Public because the case table below calls these helpers through a Dialog&, and C++ does not
    // let a derived test class reach protected members through a reference to its base.
    HWND item(ULONG id) { return WinWindowFromID(dlg, id); }
    void key(uint8_t scan) {
        platform::injectKey(scan, true);
        platform::injectKey(scan, false);
        pumpAll();
    }
    // The modifier is still down while key() pumps, so the inner key is handled with it held; it
    // is let go only afterwards.
    void chord(uint8_t modifier, uint8_t scan) {
        platform::injectKey(modifier, true);
        key(scan);
        platform::injectKey(modifier, false);
        pumpAll();
    }
    // A click at a point of a control (its own coordinates).
    void click(HWND h, LONG x, LONG y) {
        // Injected pointer positions are desktop coordinates, so the point is mapped first. Both
        // systems have their origin at the bottom left, with y growing upwards.
        POINTL p{x, y};
        WinMapWindowPoints(h, HWND_DESKTOP, &p, 1);
        platform::injectPointerTo(p.x, p.y);
        platform::injectButton(1, true);
        platform::injectButton(1, false);
        pumpAll();
    }
    // The rectangle is in the window's own coordinates, so left and bottom are 0 and xRight and
    // yTop are simply its width and height.
    RECTL rectOf(HWND h) {
        RECTL r{};
        WinQueryWindowRect(h, &r);
        return r;
    }
    void clickCentre(HWND h) {
        RECTL r = rectOf(h);
        click(h, r.xRight / 2, r.yTop / 2);
    }
    LONG spinValue() {
        // Stays -1 if the control writes nothing, a value outside the limits of 1 to 120 that the
        // spin test sets.
        LONG v = -1;
        WinSendDlgItemMsg(dlg, kSpin, SPBM_QUERYVALUE, &v, nullptr);
        return v;
    }
    bool checked(ULONG id) {
        return LONGFROMMR(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, nullptr, nullptr)) != 0;
    }
    LONG selection(ULONG id) {
        // The cast to signed lets the result be compared with LIT_NONE, which is negative.
        return static_cast<LONG>(LONGFROMMR(
            WinSendDlgItemMsg(dlg, id, LM_QUERYSELECTION, MPFROMLONG(LIT_FIRST), nullptr)));
    }
    // Appends the texts and gives them handles counting up from 100, so in a list that was empty
    // the item at index 2 has handle 102.
    void addItems(ULONG id, std::initializer_list<const char*> texts) {
        ULONG handle = 100;
        for (const char* t : texts) {
            auto i = LONGFROMMR(WinSendDlgItemMsg(dlg, id, LM_INSERTITEM, MPFROMLONG(LIT_END),
                                                  const_cast<char*>(t)));
            WinSendDlgItemMsg(dlg, id, LM_SETITEMHANDLE, MPFROMLONG(i), MPFROMLONG(handle++));
        }
    }
    // Looks through everything recorded since the last clear, whatever the order or number. A test
    // that needs a new notification must clear seen.controls first.
    bool notified(USHORT id, USHORT code) {
        for (auto& c : seen.controls)
            if (c.first == id && c.second == code) return true;
        return false;
    }

    HMODULE module = 0;
    HWND dlg = 0;
};

TEST_F(Dialog, LoadsTheTemplateInDialogUnitsAndFocusesTheFirstTabStop) {
    EXPECT_FALSE(seen.visibleAtInit);  // WM_INITDLG comes before the dialog is shown
    EXPECT_EQ(seen.initFocus, item(kList));
    EXPECT_TRUE(WinIsWindowVisible(dlg));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(kList));
    char title[64];
    WinQueryWindowText(dlg, sizeof title, title);
    EXPECT_STREQ(title, "Every control");
    // Controls keep the template's proportions: Ok and Cancel are equally wide, Cancel starts
    // 170 units in, Ok 8: widths and offsets scale by one factor.
    SWP ok{}, cancel{};
    WinQueryWindowPos(item(1), &ok);
    WinQueryWindowPos(item(2), &cancel);
    EXPECT_EQ(ok.cx, cancel.cx);
    EXPECT_EQ(ok.y, cancel.y);
    // The offsets differ by 170 - 8 = 162 units and a button is 60 wide, so the ratio is 2.7 at
    // any scale; the tolerance absorbs rounding to whole pixels.
    EXPECT_NEAR(static_cast<double>(cancel.x - ok.x) / ok.cx, 162.0 / 60.0, 0.05);
    // The template's size is the inside: the top static text lies below the title row.
    RECTL frame = rectOf(dlg);
    SWP label{};
    WinQueryWindowPos(item(kStatic), &label);
    EXPECT_LE(label.y + label.cy + PM_CY_TITLEBAR, frame.yTop);
}

TEST_F(Dialog, MissingModulesAndTemplatesLoadNothing) {
    // Each call spoils one argument and keeps the others valid: an unknown id, no module, then no
    // dialog procedure.
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, testDialogProc, module, 999, nullptr), 0u);
    EXPECT_EQ(WinGetLastError(hab) & 0xFFFF, PMERR_RESOURCE_NOT_FOUND);
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, testDialogProc, 0, kDialog, nullptr), 0u);
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, module, kDialog, nullptr), 0u);
}

TEST_F(Dialog, TabVisitsTabStopsInOrderSkippingDisabledOnesAndShiftTabGoesBack) {
    WinSendDlgItemMsg(dlg, kGreen, BM_SETCHECK, MPFROMLONG(1), nullptr);
    // Starts from the list, which has the focus after loading. The radio group counts as one stop,
    // entered at its checked button, so red and blue are absent; the disabled Apply is absent too.
    // The last Tab wraps round to the list.
    const ULONG order[] = {kGreen, kCombo, kSpin, kCheck, 1, 2, kBold, kList};
    for (ULONG id : order) {
        key(kTab);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(id)) << "after Tab, expected " << id;
    }
    chord(kShift, kTab);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(kBold));
}

TEST_F(Dialog, ArrowsMoveWithinTheRadioGroupAndCheckTheButton) {
    clickCentre(item(kRed));
    EXPECT_TRUE(checked(kRed));
    EXPECT_TRUE(notified(kRed, BN_CLICKED));
    key(kDown);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(kGreen));
    EXPECT_TRUE(checked(kGreen));
    EXPECT_FALSE(checked(kRed));
    key(kDown);
    key(kDown);  // round to the first of the group
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(kRed));
    EXPECT_TRUE(checked(kRed));
    EXPECT_FALSE(checked(kBlue));
}

TEST_F(Dialog, EnterEscapeAndCloseEndInCommandsThatHideTheDialog) {
    struct Case {
        const char* name;
        std::function<void(Dialog&)> act;
        USHORT command;
    };
    // The focus is on the list when each case starts, so the first Enter can only reach Ok as the
    // default button, while the second acts on the focused Cancel.
    const Case cases[] = {
        {"enter_clicks_the_default_button", [](Dialog& d) { d.key(kEnter); }, DID_OK},
        {"enter_on_a_push_button_clicks_it",
         [](Dialog& d) {
             WinSetFocus(HWND_DESKTOP, d.item(2));
             d.key(kEnter);
         },
         DID_CANCEL},
        {"escape_cancels", [](Dialog& d) { d.key(kEsc); }, DID_CANCEL},
        {"close_cancels",
         [](Dialog& d) {
             WinPostMsg(d.dlg, WM_CLOSE, nullptr, nullptr);
             d.pumpAll();
         },
         DID_CANCEL},
        {"alt_f4_closes_and_so_cancels", [](Dialog& d) { d.chord(kAlt, kF4); }, DID_CANCEL},
        {"space_on_the_focused_button",
         [](Dialog& d) {
             WinSetFocus(HWND_DESKTOP, d.item(kBold));
             d.key(kSpace);
         },
         kBold},
        {"pointer_click", [](Dialog& d) { d.clickCentre(d.item(1)); }, DID_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.commands.clear();
        // The cases share one dialog and the previous one left it hidden, so it is shown and given
        // its starting focus again.
        WinShowWindow(dlg, TRUE);
        WinSetFocus(HWND_DESKTOP, item(kList));
        c.act(*this);
        // Fatal, because the next line indexes the vector; exactly one command also rules out a
        // key acting twice.
        ASSERT_EQ(seen.commands.size(), 1u);
        EXPECT_EQ(seen.commands[0], c.command);
        EXPECT_FALSE(WinIsWindowVisible(dlg));
        EXPECT_TRUE(WinIsWindow(hab, dlg));  // dismissed, not destroyed
    }
}

TEST_F(Dialog, MnemonicsWithAltOrAloneClickTheirControl) {
    chord(kAlt, kKeyG);
    EXPECT_TRUE(checked(kGreen));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(kGreen));
    key(kKeyH);  // a letter alone: the focus (a radio button) takes no text
    EXPECT_TRUE(checked(kCheck));
    key(kKeyH);
    EXPECT_FALSE(checked(kCheck));
    key(kKeyI);  // a static text's mnemonic focuses the next tab stop
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(kList));
    seen.commands.clear();
    key(kKeyA);  // "~Apply" is disabled
    EXPECT_TRUE(seen.commands.empty());
    // Cancel comes last because its command hides the dialog.
    key(kKeyC);
    ASSERT_EQ(seen.commands.size(), 1u);
    EXPECT_EQ(seen.commands[0], DID_CANCEL);
}

TEST_F(Dialog, ADisabledButtonIgnoresClicksUntilEnabled) {
    clickCentre(item(kApply));
    EXPECT_TRUE(seen.commands.empty());
    WinEnableWindow(item(kApply), TRUE);
    clickCentre(item(kApply));
    ASSERT_EQ(seen.commands.size(), 1u);
    EXPECT_EQ(seen.commands[0], kApply);
}

TEST_F(Dialog, ListBoxSelectsByClickKeysAndMessagesWithItemHandles) {
    addItems(kList, {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"});
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, kList, LM_QUERYITEMCOUNT, nullptr, nullptr)), 9u);
    EXPECT_EQ(selection(kList), LIT_NONE);
    RECTL r = rectOf(item(kList));
    // y counts from the bottom, so a point just under yTop lies in the top row.
    click(item(kList), 10, r.yTop - 4);  // the first row
    EXPECT_EQ(selection(kList), 0);
    EXPECT_TRUE(notified(kList, LN_SELECT));
    key(kDown);
    key(kDown);
    EXPECT_EQ(selection(kList), 2);
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, kList, LM_QUERYITEMHANDLE, MPFROMLONG(2), nullptr)),
              102u);
    char text[16];
    WinSendDlgItemMsg(dlg, kList, LM_QUERYITEMTEXT, MPFROM2SHORT(2, sizeof text), text);
    EXPECT_STREQ(text, "three");
    // Going down past the rows shown scrolls the list; the last row stays reachable.
    for (int i = 0; i < 10; ++i) key(kDown);
    EXPECT_EQ(selection(kList), 8);
    EXPECT_GT(static_cast<LONG>(
                  LONGFROMMR(WinSendDlgItemMsg(dlg, kList, LM_QUERYTOPINDEX, nullptr, nullptr))),
              0);
    // Deleting the selected item leaves nothing selected; LM_SELECTITEM notifies as a click.
    WinSendDlgItemMsg(dlg, kList, LM_DELETEITEM, MPFROMLONG(8), nullptr);
    EXPECT_EQ(selection(kList), LIT_NONE);
    // The earlier click already left an LN_SELECT, which would satisfy the check below without
    // this clear.
    seen.controls.clear();
    WinSendDlgItemMsg(dlg, kList, LM_SELECTITEM, MPFROMLONG(7), MPFROMLONG(TRUE));
    EXPECT_EQ(selection(kList), 7);
    EXPECT_TRUE(notified(kList, LN_SELECT));
}

TEST_F(Dialog, ComboBoxDropsDownAndPicksAnItemByPointerAndKeys) {
    addItems(kCombo, {"Alpha", "Beta", "Gamma"});
    HWND combo = item(kCombo);
    RECTL closed = rectOf(combo);
    clickCentre(combo);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, nullptr, nullptr)));
    RECTL open = rectOf(combo);
    EXPECT_GT(open.yTop, closed.yTop);  // grown down below its field
    // The second row of the list, below the field.
    LONG field = closed.yTop;
    // Takes a quarter of the dropped list's height as one row. With a field of 20 and an open
    // height of 88, row is 17 and the click lands at y = 88 - 20 - 2 - 17 - 8 = 41, about the
    // middle of the second row.
    LONG row = (open.yTop - field) / 4;
    click(combo, 10, open.yTop - field - 2 - row - row / 2);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(combo, CBM_ISLISTSHOWING, nullptr, nullptr)));
    EXPECT_EQ(selection(kCombo), 1);
    char shown[16];
    WinQueryWindowText(combo, sizeof shown, shown);
    EXPECT_STREQ(shown, "Beta");
    EXPECT_TRUE(notified(kCombo, CBN_LBSELECT));
    // The list is closed by now, so Down changes the selection directly, and the field's text
    // follows.
    key(kDown);
    EXPECT_EQ(selection(kCombo), 2);
    WinQueryWindowText(combo, sizeof shown, shown);
    EXPECT_STREQ(shown, "Gamma");
    EXPECT_EQ(rectOf(combo).yTop, closed.yTop);
}

TEST_F(Dialog, SpinButtonKeepsItsLimitsAndSpinsFasterWhileHeld) {
    // The upper limit goes first, the lower second.
    WinSendDlgItemMsg(dlg, kSpin, SPBM_SETLIMITS, MPFROMLONG(120), MPFROMLONG(1));
    EXPECT_EQ(spinValue(), 1);
    WinSetFocus(HWND_DESKTOP, item(kSpin));
    key(kDown);
    EXPECT_EQ(spinValue(), 1);
    key(kUp);
    key(kUp);
    EXPECT_EQ(spinValue(), 3);
    // Held: the key repeats, and the steps grow.
    platform::injectKey(kUp, true);
    // With no release in between, these presses count as repeats. One step for each of the 31
    // presses would end at 3 + 31 = 34, so a higher value shows that the steps grow.
    for (int i = 0; i < 30; ++i) platform::injectKey(kUp, true);
    platform::injectKey(kUp, false);
    pumpAll();
    LONG held = spinValue();
    EXPECT_GT(held, 3 + 31);  // more than one per repeat
    EXPECT_LE(held, 120);
    // Four more holds are 124 presses, enough to reach 120 even at one step each, so the result
    // shows the value stopping at its limit.
    for (int i = 0; i < 4; ++i) {
        platform::injectKey(kUp, true);
        for (int k = 0; k < 30; ++k) platform::injectKey(kUp, true);
        platform::injectKey(kUp, false);
    }
    pumpAll();
    EXPECT_EQ(spinValue(), 120);
    // Typed digits, kept within the limits.
    key(kKey4);
    EXPECT_EQ(spinValue(), 4);
    // The typed text becomes 44 and then 444, which reads as 120. Backspace shortens the typed 444
    // rather than the limited value, giving 44 and not 12.
    key(kKey4);
    key(kKey4);
    EXPECT_EQ(spinValue(), 120);
    key(kBackspace);
    EXPECT_EQ(spinValue(), 44);
    // The arrows with the pointer.
    RECTL r = rectOf(item(kSpin));
    click(item(kSpin), r.xRight - 4, r.yTop - 3);
    EXPECT_EQ(spinValue(), 45);
    click(item(kSpin), r.xRight - 4, 2);
    EXPECT_EQ(spinValue(), 44);
    EXPECT_TRUE(notified(kSpin, SPBN_CHANGE));
}

TEST_F(Dialog, DlgItemTextAndDestroyGoThroughTheDialogsIds) {
    EXPECT_TRUE(WinSetDlgItemText(dlg, kStatic, "New ~label"));
    char text[32];
    // The count of 10 includes the tilde, which stays in the text, but not the terminating null.
    EXPECT_EQ(WinQueryDlgItemText(dlg, kStatic, sizeof text, text), 10);
    EXPECT_STREQ(text, "New ~label");
    EXPECT_FALSE(WinSetDlgItemText(dlg, 999, "x"));
    // Fetched first, because the list can't be looked up through the dialog once that is
    // destroyed.
    HWND list = item(kList);
    EXPECT_TRUE(WinDestroyWindow(dlg));
    EXPECT_FALSE(WinIsWindow(hab, list));
}

}  // namespace
