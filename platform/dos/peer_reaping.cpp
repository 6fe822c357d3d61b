// A cheap check, at the moment a peer is about to be relied on, that it still runs: its pidfd
// turns readable when it ends.
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

#include "machine_attachment.h"

namespace platform {
namespace {

// pidfds of the processes this one has checked with reapIfGone, by slot.
struct PeerHandles {
    std::mutex lock;
    std::map<int, std::pair<uint32_t, int>> bySlot;
};
PeerHandles& peerHandles() {
    static PeerHandles* p = new PeerHandles;
    return *p;
}

}  // namespace

bool reapIfGone(MachineSegment& m, int slot) {
    if (slot < 0 || slot >= kMaxProcesses || slot == attachment().slot) return false;
    const uint32_t pid = m.processes[slot].pid;
    if (!pid) return true;
    PeerHandles& peers = peerHandles();
    int fd = -1;
    {
        std::lock_guard guard(peers.lock);
        auto it = peers.bySlot.find(slot);
        if (it != peers.bySlot.end() && it->second.first != pid) {
            close(it->second.second);
            peers.bySlot.erase(it);
            it = peers.bySlot.end();
        }
        if (it == peers.bySlot.end()) {
            fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
            if (fd >= 0 && processStartTime(pid) != m.processes[slot].startTime) {
                close(fd);
                fd = -1;
            }
            if (fd >= 0) peers.bySlot[slot] = {pid, fd};
        } else {
            fd = it->second.second;
        }
    }
    bool gone = fd < 0;
    if (!gone) {
        pollfd p{fd, POLLIN, 0};
        gone = poll(&p, 1, 0) > 0;  // a pidfd turns readable when its process ends
    }
    if (gone) dropSlot(m, slot, true);
    return gone;
}

}  // namespace platform
