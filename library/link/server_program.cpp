// Which program the library starts as its server. Installed, kavrith lies in a folder fixed
// relative to the library's own file (ZENTRAVO_SERVER_FROM_LIBRARY, set by the build from the
// install folders), so a game finds it wherever the tree is installed, without environment
// variables. In the build tree it lies beside the library, where the platform's program search
// finds it by name.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "link/server_link.h"

namespace zentravo {

namespace {

// The installed server's path, or empty when there is none where the install would put it.
std::string installedServer() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&serverProgram), &info) || !info.dli_fname) return {};
    const std::string library = info.dli_fname;
    const auto slash = library.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : library.substr(0, slash);
    const std::string server = folder + "/" ZENTRAVO_SERVER_FROM_LIBRARY "/kavrith";
    // The plain path (no "lib/../"), as sessions and logs show it.
    char plain[PATH_MAX];
    if (!realpath(server.c_str(), plain) || access(plain, X_OK) != 0) return {};
    return plain;
}

}  // namespace

const char* serverProgram() {
    static const std::string installed = installedServer();
    return installed.empty() ? KAVRITH_PROGRAM : installed.c_str();
}

}  // namespace zentravo
