// What PM's dialog manager shares with the dialog loader: each dialog's controls in template
// order (the tab and group order), kept in the dialog window's record.
#pragma once

#include <platform/pm.h>

#include <vector>

namespace platform::pm {

// Records a new dialog and its controls in template order.
void addDialog(HWND dialog, std::vector<HWND> controls);
// The controls of the dialog in template order; for a window that is no dialog, its children.
std::vector<HWND> dialogControls(HWND dialog);

}  // namespace platform::pm
