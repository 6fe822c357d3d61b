// Fuzz target for the loader of dialog templates: the first two bytes are the id looked for,
// the rest is the resource text. Any text gives either the dialog with that id, every field
// within the ranges the template language allows, or no dialog and a reason.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "pm/dialog_template.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Positions, sizes and ids are numbers of 0..32767.
bool inRange(LONG value) {
    return value >= 0 && value <= 32767;
}

bool knownClass(const std::string& name) {
    for (PCSZ known : {WC_STATIC, WC_BUTTON, WC_LISTBOX, WC_COMBOBOX, WC_SPINBUTTON})
        if (name == known) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const ULONG wanted = static_cast<ULONG>(data[0] | data[1] << 8);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string error;
    const auto dialog = platform::pm::findDialogTemplate(text, wanted, &error);
    if (!dialog) {
        check(!error.empty());
        return 0;
    }
    check(dialog->id == wanted);
    check(inRange(dialog->x) && inRange(dialog->y) && inRange(dialog->cx) && inRange(dialog->cy));
    check(inRange(static_cast<LONG>(dialog->frameId)));
    for (const auto& control : dialog->controls) {
        check(knownClass(control.className));
        check(inRange(static_cast<LONG>(control.id)) && inRange(control.x) && inRange(control.y) &&
              inRange(control.cx) && inRange(control.cy));
        check(control.fontPoints == 0 || (control.fontPoints >= 4 && control.fontPoints <= 72));
    }
    // The same text asked for an id no template can carry finds nothing and says why.
    error.clear();
    check(!platform::pm::findDialogTemplate(text, 40000, &error) && !error.empty());
    return 0;
}
