// The keyboard picture and the key-definition dialog opened and closed many times on the test's
// thread (as on a game's display thread): what the process and the machine hold after the run is
// what they held before. ZENTRAVO_LOAD_PERCENT scales the run; the figures go to the output.
#include <gtest/gtest.h>
#include <platform/pm.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "input/key_dialogs.h"
#include "input/tests/log_folder.h"
#include "process_usage.h"
#include "state/client.h"

using namespace zentravo;

namespace {

const std::string machineChosen = testing_support::useOwnMachine("key-dialogs-load");

constexpr ULONG kScanA = 0x1E;

// Handles what the dialogs posted to themselves.
void pump(HAB hab) {
    QMSG q;
    for (int guard = 0; guard < 10000 && WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE); ++guard)
        WinDispatchMsg(hab, &q);
}

// Opens the picture and, through the button of key A, the key-definition dialog, then cancels
// both; false when a dialog did not come or stayed.
bool openAndClose(HAB hab) {
    KVC_customizeKeyboard();
    pump(hab);
    const HWND picture = std::atomic_ref(mglclient.hwndKeyboardDlg).load();
    if (!picture) return false;
    WinSendMsg(picture, WM_COMMAND, MPFROMLONG(kFirstKeyButton + kScanA), nullptr);
    pump(hab);
    const HWND definition = std::atomic_ref(mglclient.hwndKeyDefDlg).load();
    if (!definition) return false;
    WinSendMsg(definition, WM_COMMAND, MPFROMLONG(DID_CANCEL), nullptr);
    pump(hab);
    return std::atomic_ref(mglclient.hwndKeyboardDlg).load() == 0 &&
           std::atomic_ref(mglclient.hwndKeyDefDlg).load() == 0 && !WinIsWindow(hab, picture) &&
           !WinIsWindow(hab, definition);
}

TEST(KeyDialogsLoad, OpenedAndClosedLeaveNothingBehind) {
    std::filesystem::path folder, before;
    input_test::enterLogFolder("key-dialogs-load", &folder, &before);
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(hmq, 0u);
    ASSERT_TRUE(openAndClose(hab));
    const process_usage::Usage start = process_usage::measure();
    const int n = process_usage::scaled(1000);
    for (int i = 0; i < n; ++i) ASSERT_TRUE(openAndClose(hab)) << i;
    process_usage::expectNothingGrew(
        "key dialogs opened and closed", n, start, [](const std::function<bool()>& settled) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!settled()) {
                if (std::chrono::steady_clock::now() > end) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return true;
        });
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    input_test::leaveLogFolder(folder, before);
}

}  // namespace
