// A process that fails to join its machine at one chosen step, for attach_fault_test. It
// defines the system calls of those steps itself (an executable's definitions come first in the
// dynamic lookup, so the platform library calls these) and fails the one call that belongs to
// the chosen step; every other call goes on to the real one.
// Usage: attach_fault_peer FAULT
//   FAULT: segment-open | segment-size | segment-map | arena-open | arena-map | doorbell
//          (fail that step), slots (expect no free slot), none (join normally)
// A failed join prints "failed SHM SOCKETS" (the machine descriptors and sockets it still holds)
// and waits for end of input; a join prints "joined N" (live processes of its machine).
#include <dirent.h>
#include <dlfcn.h>
#include <platform/machine.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string fault;
bool armed = false;

// True when the descriptor names a shared-memory object whose name starts with the prefix.
bool fdNames(int fd, const char* prefix) {
    char link[512];
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n <= 0) return false;
    link[n] = '\0';
    return std::strncmp(link, "/dev/shm/", 9) == 0 &&
           std::strncmp(link + 9, prefix, std::strlen(prefix)) == 0;
}

bool failing(const char* step) {
    return armed && fault == step;
}

// The real definition of a call that this program stands in for.
template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Counts this process's descriptors that still name a machine object, and its sockets.
void countHeld(int& shm, int& sockets) {
    shm = sockets = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        char link[512];
        std::string path = std::string("/proc/self/fd/") + e->d_name;
        ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        link[n] = '\0';
        if (std::strncmp(link, "/dev/shm/zentravo-", 18) == 0) ++shm;
        if (std::strncmp(link, "socket:", 7) == 0) ++sockets;
    }
    closedir(dir);
}

}  // namespace

extern "C" {

int shm_open(const char* name, int flags, mode_t mode) {
    if ((failing("segment-open") && std::strncmp(name, "/zentravo-machine-", 18) == 0) ||
        (failing("arena-open") && std::strncmp(name, "/zentravo-arena-", 16) == 0)) {
        errno = EMFILE;
        return -1;
    }
    return real<int (*)(const char*, int, mode_t)>("shm_open")(name, flags, mode);
}

int ftruncate(int fd, off_t length) {
    if (failing("segment-size") && fdNames(fd, "zentravo-machine-")) {
        errno = ENOSPC;
        return -1;
    }
    return real<int (*)(int, off_t)>("ftruncate")(fd, length);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    if ((failing("segment-map") && fdNames(fd, "zentravo-machine-")) ||
        (failing("arena-map") && fdNames(fd, "zentravo-arena-"))) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return real<void* (*)(void*, size_t, int, int, int, off_t)>("mmap")(address, length, protection,
                                                                        flags, fd, offset);
}

int bind(int fd, const sockaddr* address, socklen_t length) {
    if (failing("doorbell") && address->sa_family == AF_UNIX) {
        errno = EADDRINUSE;
        return -1;
    }
    return real<int (*)(int, const sockaddr*, socklen_t)>("bind")(fd, address, length);
}

}  // extern "C"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: attach_fault_peer FAULT\n");
        return 2;
    }
    fault = argv[1];
    armed = true;
    const char* name = platform::machineName();  // the first platform call joins the machine
    armed = false;
    if (name) {
        size_t live = 0;
        for (const auto& m : platform::listMachines())
            if (m.name == name) live = m.pids.size();
        std::printf("joined %zu\n", live);
        return 0;
    }
    int shm = 0, sockets = 0;
    countHeld(shm, sockets);
    std::printf("failed %d %d\n", shm, sockets);
    std::fflush(stdout);
    // Stays alive, as a program that goes on without its machine would, until told to end.
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    return 0;
}
