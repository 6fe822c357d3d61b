// The window's two presentation paths (the full-screen one lives with the server link).
#pragma once

#include "state/presentation_path.h"

namespace zentravo {

extern const PresentationPath kDivePath;
extern const PresentationPath kDirectPath;

}  // namespace zentravo
