// Dialog templates as a module carries them: text, one dialog per block.
//
//   DIALOG <id> <x> <y> <cx> <cy> "<title>" <style or FCF_ flag>... [FRAMEID <window id>]
//   CONTROL <class> <id> <x> <y> <cx> <cy> "<text>" <style>... [FONT "<points>.<face>"]
//   END
//
// Classes: STATIC, BUTTON, LISTBOX, COMBOBOX, SPINBUTTON. Positions and sizes are dialog units,
// origin at the dialog's lower-left corner. The dialog's window id is the template's id unless
// FRAMEID gives another (two templates may make frames of the same id). Strings take \" and \\; '#'
// starts a comment line.
#pragma once

#include <platform/pm.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::pm {

struct ControlTemplate {
    std::string className;  // WC_STATIC ... WC_SPINBUTTON
    ULONG id = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    std::string text;
    ULONG style = 0;
    int fontPoints = 0;  // 0: the dialog's font
    bool fontBold = false;
};

struct DialogTemplate {
    ULONG id = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    std::string title;
    ULONG style = 0;       // WS_*
    ULONG frameFlags = 0;  // FCF_*
    ULONG frameId = 0;     // the dialog window's id
    std::vector<ControlTemplate> controls;
};

// The dialog with the id among the resources; nothing when it is missing or damaged (the reason
// in *error).
std::optional<DialogTemplate> findDialogTemplate(std::string_view resources, ULONG id,
                                                 std::string* error);

}  // namespace platform::pm
