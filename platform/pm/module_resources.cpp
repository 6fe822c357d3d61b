// Reads the resource section from the module's ELF file. Every offset and size read from the
// file is checked against the file's size before it is used.
#include "module_resources.h"

#include <elf.h>
#include <fcntl.h>
#include <platform/dos.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace platform::pm {
namespace {

// Finds a module's file from its handle, walks the ELF section headers and returns a copy of the
// bytes of the wanted section. The file wrapper owns the descriptor and refuses any range that
// does not fit in the file, so the parser can hand it raw header values. A failed check gives an
// empty optional.
constexpr const char* kSectionName = ".pm_resources";
constexpr size_t kMaxResources = 1 << 20;

class File {
  public:
    explicit File(const char* path) : fd_(open(path, O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would share the descriptor, and both destructors would close it.
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool ok() const { return fd_ >= 0; }
    uint64_t size() const {
        struct stat st {};
        return fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    }
    // Reads exactly n bytes at offset, which must lie inside the file.
    bool read(uint64_t offset, void* out, uint64_t n) const {
        // Written as a subtraction because offset + n could wrap around. In a 100-byte file,
        // offset 90 with n 20 fails, since 20 > 10.
        if (offset > size() || n > size() - offset) return false;
        return pread(fd_, out, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
    }

  private:
    int fd_;
};

}  // namespace

std::optional<std::string> moduleResources(HMODULE hmod) {
    char path[4096];
    if (hmod == 0 || DosQueryModuleName(hmod, sizeof path, path) != NO_ERROR) return {};
    File f(path);
    Elf64_Ehdr eh{};
    if (!f.ok() || !f.read(0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) ||
        eh.e_shstrndx >= eh.e_shnum)
        return {};
    // Holds at least one header, because e_shstrndx < e_shnum was required above; that also makes
    // the index below valid.
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (!f.read(eh.e_shoff, sections.data(), sizeof(Elf64_Shdr) * sections.size())) return {};
    const Elf64_Shdr& names = sections[eh.e_shstrndx];
    // Limits the allocation before a size from the file is used for it.
    if (names.sh_size > kMaxResources) return {};
    std::string table(names.sh_size, '\0');
    if (!f.read(names.sh_offset, table.data(), table.size())) return {};
    for (const Elf64_Shdr& sh : sections) {
        // A SHT_NOBITS section occupies no bytes in the file, so there is nothing to read.
        if (sh.sh_name >= table.size() || sh.sh_type == SHT_NOBITS) continue;
        if (std::strncmp(table.c_str() + sh.sh_name, kSectionName, table.size() - sh.sh_name) != 0)
            continue;
        if (sh.sh_size > kMaxResources) return {};
        std::string bytes(sh.sh_size, '\0');
        if (!f.read(sh.sh_offset, bytes.data(), bytes.size())) return {};
        return bytes;
    }
    return {};
}

}  // namespace platform::pm
