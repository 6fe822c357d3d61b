// The process-death monitor: each process notices when another process of its machine dies,
// so that nothing the dead one held stays held and nobody waits for it for ever. A doorbell
// (an abstract datagram socket per process) wakes it when the membership changes.
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "machine_attachment.h"

namespace platform {

std::string doorbellName(uint64_t hash, int slot, uint32_t pid) {
    return "zentravo-" + hex(hash) + "-" + std::to_string(slot) + "-" + std::to_string(pid);
}

sockaddr_un abstractAddress(const std::string& name, socklen_t& length) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    size_t n = std::min(name.size(), sizeof(addr.sun_path) - 1);
    std::memcpy(addr.sun_path + 1, name.data(), n);  // leading NUL: abstract namespace
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return addr;
}

void ring(uint64_t hash, int slot, uint32_t pid, const char* message) {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    socklen_t length = 0;
    sockaddr_un addr = abstractAddress(doorbellName(hash, slot, pid), length);
    (void)sendto(fd, message, std::strlen(message), 0, reinterpret_cast<sockaddr*>(&addr), length);
    close(fd);
}

namespace {

// Drops what a process that died held, and reaps it when it was this process's child.
void handleDeath(uint32_t pid) {
    Attachment& a = attachment();
    MachineSegment& m = *a.segment;
    {
        MachineLock lock;
        for (int i = 0; i < kMaxProcesses; ++i)
            if (i != a.slot && m.processes[i].pid == pid && !slotAlive(m.processes[i]))
                dropSlot(m, i, true);
        endSessionsOf(m, pid);  // a child that ended before it attached
    }
    std::lock_guard guard(a.childrenLock);
    if (a.children.erase(pid)) (void)waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
}

}  // namespace

// The process-death monitor: one thread per process, asleep in poll() on a pidfd of every
// other process of the machine and on its doorbell, which rings when the membership changes.
void monitorMain() {
    Attachment& a = attachment();
    std::map<uint32_t, int> watched;  // pid -> pidfd
    for (;;) {
        std::set<uint32_t> wanted;
        {
            MachineLock lock;
            for (int i = 0; i < kMaxProcesses; ++i)
                if (i != a.slot && a.segment->processes[i].pid)
                    wanted.insert(a.segment->processes[i].pid);
        }
        {
            std::lock_guard guard(a.childrenLock);
            wanted.insert(a.children.begin(), a.children.end());
        }
        std::vector<uint32_t> gone;
        for (auto it = watched.begin(); it != watched.end();) {
            if (!wanted.count(it->first)) {
                close(it->second);
                it = watched.erase(it);
            } else {
                ++it;
            }
        }
        for (uint32_t pid : wanted) {
            if (watched.count(pid)) continue;
            int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
            if (fd < 0) {
                gone.push_back(pid);
                continue;
            }
            watched[pid] = fd;
        }
        for (uint32_t pid : gone) handleDeath(pid);
        if (!gone.empty()) continue;

        std::vector<pollfd> fds;
        fds.push_back({a.doorbell, POLLIN, 0});
        for (auto& [pid, fd] : watched) fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        if (fds[0].revents & POLLIN) {
            char buf[16];
            ssize_t n;
            bool quit = false;
            while ((n = recv(a.doorbell, buf, sizeof buf, MSG_DONTWAIT)) > 0)
                if (n == 4 && std::memcmp(buf, "quit", 4) == 0) quit = true;
            if (quit) break;
        }
        size_t i = 1;
        for (auto it = watched.begin(); it != watched.end(); ++i) {
            if (fds[i].revents) {
                uint32_t pid = it->first;
                close(it->second);
                it = watched.erase(it);
                handleDeath(pid);
            } else {
                ++it;
            }
        }
    }
    for (auto& [pid, fd] : watched) close(fd);
}

void watchChild(uint32_t pid) {
    Attachment& a = attachment();
    {
        std::lock_guard guard(a.childrenLock);
        a.children.insert(pid);
    }
    ring(a.hash, a.slot, static_cast<uint32_t>(getpid()), "child");
}

}  // namespace platform
