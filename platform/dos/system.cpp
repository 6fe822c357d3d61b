// The millisecond counter, system values and module handles.
#include <dlfcn.h>
#include <link.h>
#include <platform/dos.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "internal/wait.h"

namespace {

// Modules found by DosQueryModuleHandle; a handle is the index + 1.
struct Modules {
    std::mutex lock;
    std::vector<std::string> files;
};
// Allocated on first use and never destroyed, so handles can still be looked up during static
// teardown.
Modules& modules() {
    static Modules* m = new Modules;
    return *m;
}

// "Zentravo.DLL", "zentravo" and "libzentravo.so" all name the same module.
std::string baseName(const std::string& name) {
    std::string s = name.substr(
        name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The prefix goes only when ".so" is present too: "libzentravo.dll" keeps its "lib".
    if (s.rfind("lib", 0) == 0 && s.find(".so") != std::string::npos) s = s.substr(3);
    // Cuts at the extension's first occurrence, which also drops a version suffix: "libfoo.so.1.2"
    // has become "foo.so.1.2" above and ends as "foo".
    for (const char* ext : {".dll", ".so", ".exe"}) {
        auto pos = s.find(ext);
        if (pos != std::string::npos) s = s.substr(0, pos);
    }
    return s;
}

struct Search {
    std::string wanted;
    std::string found;
};

// Called by dl_iterate_phdr for each loaded object; returning 1 ends the walk, so the first match
// wins. Objects with an empty name, such as the main program, are passed over.
int matchModule(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    if (!info->dlpi_name || !*info->dlpi_name) return 0;
    if (baseName(info->dlpi_name) != search->wanted) return 0;
    search->found = info->dlpi_name;
    return 1;
}

}  // namespace

extern "C" {

APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID buffer, ULONG cbBuffer) {
    if (!buffer || iStart == 0 || iLast < iStart) return ERROR_INVALID_PARAMETER;
    // iStart is at least 1 here, so the count cannot wrap; the product is taken in 64 bits. Values
    // 2 to 4 need room for three ULONGs.
    if (static_cast<uint64_t>(iLast - iStart + 1) * sizeof(ULONG) > cbBuffer)
        return ERROR_INVALID_PARAMETER;
    auto* out = static_cast<ULONG*>(buffer);
    for (ULONG i = iStart; i <= iLast; ++i) {
        ULONG value = 0;
        // Any other index yields 0 and still succeeds.
        if (i == QSV_MS_COUNT) value = static_cast<ULONG>(platform::monotonicMs());
        out[i - iStart] = value;
    }
    return NO_ERROR;
}

APIRET DosQueryModuleHandle(PCSZ name, PHMODULE phmod) {
    if (!name || !phmod) return ERROR_INVALID_PARAMETER;
    Search search{baseName(name), {}};
    // A name such as "dir/" or ".dll" reduces to nothing.
    if (search.wanted.empty()) return ERROR_MOD_NOT_FOUND;
    dl_iterate_phdr(matchModule, &search);
    if (search.found.empty()) return ERROR_MOD_NOT_FOUND;
    Modules& m = modules();
    std::lock_guard guard(m.lock);
    // A file already listed keeps its handle; entries are never removed, so index + 1 stays valid.
    for (size_t i = 0; i < m.files.size(); ++i) {
        if (m.files[i] == search.found) {
            *phmod = static_cast<HMODULE>(i + 1);
            return NO_ERROR;
        }
    }
    m.files.push_back(search.found);
    *phmod = static_cast<HMODULE>(m.files.size());
    return NO_ERROR;
}

APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PSZ name) {
    if (!name || cbName == 0) return ERROR_INVALID_PARAMETER;
    Modules& m = modules();
    std::lock_guard guard(m.lock);
    if (hmod == 0 || hmod > m.files.size()) return ERROR_INVALID_HANDLE;
    const std::string& file = m.files[hmod - 1];
    // The terminating zero needs room too: a 10-character path takes a cbName of at least 11.
    if (file.size() >= cbName) return ERROR_INVALID_PARAMETER;
    std::memcpy(name, file.c_str(), file.size() + 1);
    return NO_ERROR;
}

}  // extern "C"
