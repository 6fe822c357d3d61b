// The key-definition dialog's list of steps and the controls that follow its selection.
#pragma once

#include <platform/pm.h>

#include <string>

#include "input/key_definition_table.h"

namespace zentravo {

// Control ids of the key-definition dialog.
enum KeyDefinitionControl : ULONG {
    kStepList = 101,
    kPressRadio = 102,
    kReleaseRadio = 103,
    kWaitRadio = 104,
    kRepeatBox = 105,
    kSelectKeyButton = 106,
    kPressedKeyText = 107,
    kReleaseCombo = 108,
    kWaitSpin = 109,
    kFramesText = 110,
    kAddButton = 111,
    kDeleteButton = 113,
};

// The list item text of a step (not for KEYDEF_REPEAT, which is the check box).
std::string stepText(KeyDefStep step);
// Appends or inserts (at index) a list item for the step, its handle the step; returns its index.
LONG insertStep(HWND dialog, LONG index, KeyDefStep step, const std::string& text);
LONG stepCount(HWND dialog);
KeyDefStep stepAt(HWND dialog, LONG index);
// The selected item, or LIT_NONE.
LONG selectedStep(HWND dialog);
// Checks one radio button of the three (unchecking the others) and sends the dialog the click
// notification that sets the dependent controls' enabled states.
void clickRadio(HWND dialog, ULONG id);
// The enabled states that a radio button's click sets.
void enableForRadio(HWND dialog, ULONG id);
// What a new selection in the step list shows: the held keys to release, the wait, the kind.
void showSelectedStep(HWND dialog);
// Sets the spin button's value.
void setWaitFrames(HWND dialog, LONG frames);

}  // namespace zentravo
