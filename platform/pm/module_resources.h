// A module's resources: the bytes of the ".pm_resources" section of the module's file (the
// shared library or program that DosQueryModuleHandle named), where the build puts the module's
// dialog templates (cmake/Resources.cmake).
#pragma once

#include <platform/os2def.h>

#include <optional>
#include <string>

namespace platform::pm {

// The module's resource bytes; nothing when the module is unknown, its file cannot be read, is
// no ELF file of this machine or carries no resources.
std::optional<std::string> moduleResources(HMODULE hmod);

}  // namespace platform::pm
