// The machines of this host, found by their segments in /dev/shm, for tools such as platformctl.
#include <dirent.h>
#include <fcntl.h>
#include <platform/machine.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine_attachment.h"

namespace platform {

// Scans /dev/shm for machine segments, maps each candidate read-only and reports those that still
// have a live process. It calls neither machine() nor MachineLock, so the result is a snapshot
// that running processes may change meanwhile.
std::vector<MachineInfo> listMachines() {
    std::vector<MachineInfo> out;
    DIR* dir = opendir("/dev/shm");
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
        std::string file = e->d_name;
        if (file.rfind("zentravo-machine-", 0) != 0) continue;
        int fd = shm_open(("/" + file).c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0) continue;
        struct stat st {};
        // A segment just created has size 0 until its creator extends it, and reading a mapping
        // past the end of the object would raise SIGBUS.
        if (fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) == sizeof(MachineSegment)) {
            void* p = mmap(nullptr, sizeof(MachineSegment), PROT_READ, MAP_SHARED, fd, 0);
            if (p != MAP_FAILED) {
                auto* m = static_cast<const MachineSegment*>(p);
                if (m->magic == kMachineMagic && m->version == kMachineVersion) {
                    MachineInfo info;
                    info.name.assign(m->name, strnlen(m->name, sizeof m->name));
                    for (const auto& slot : m->processes)
                        if (slotAlive(slot)) info.pids.push_back(slot.pid);
                    // Segments left behind by killed processes have no live slot and are dropped
                    // here.
                    if (!info.pids.empty()) out.push_back(info);
                }
                munmap(p, sizeof(MachineSegment));
            }
        }
        close(fd);
    }
    closedir(dir);
    return out;
}

}  // namespace platform
