// What the clipboard needs of GPI's bitmaps. Internal to the platform library.
#pragma once

#include <platform/gpi.h>

namespace platform::gpi {

// Takes a bitmap out of this process's ownership, for the clipboard to keep: true when this
// process made it and had not deleted or handed it over yet.
bool giveUpBitmap(HBITMAP hbm);

}  // namespace platform::gpi
