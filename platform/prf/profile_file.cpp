// Profile files on disk.
#include "profile_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace prf {
namespace {

// Closes a file descriptor when it goes out of scope.
struct Fd {
    // Minus one means no file is held; open gives that on failure, so callers test fd directly.
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    // Copying is barred because two owners would each close the same descriptor number, the second
    // perhaps after it had been handed out again.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

// Maps errno from any step of replaceFile. EFBIG counts as a full disk because a file-size limit
// stops a write in the same way.
APIRET writeError(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ERROR_DISK_FULL;
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        default:
            return ERROR_WRITE_FAULT;
    }
}

// Keeps the final slash: "/a/b.ini" gives "/a/". Without a slash rfind returns npos, npos + 1
// wraps to 0 and the result is empty.
std::string folderOf(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

// Loops because write may accept only part of the text. On failure errno holds the cause, which
// replaceFile reads.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied; otherwise the caller would map
            // a stale value.
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes text to a new file beside path and renames it over path.
APIRET replaceFile(const std::string& path, int folderFd, const std::string& text) {
    // Shared by all threads, while the process id in the name separates processes. O_EXCL catches
    // a leftover file of the same name, and the loop moves on to the next number.
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary =
            path + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
        // Created with the process's usual permissions (0666 less the umask).
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return writeError(errno);
    }
    if (fd < 0) return ERROR_WRITE_FAULT;
    struct stat old {};
    // The rename puts a new file in place of the old one, so the old permission bits must be
    // copied over. If there is no old file, the mode from open stays.
    if (stat(path.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
    // The data is flushed before the rename, so that after a crash the name does not point to a
    // file whose bytes never reached the disk.
    bool written = writeAll(fd, text) && fsync(fd) == 0;
    // Saved at once, since close and unlink below may overwrite errno.
    int err = errno;
    // Some file systems report a write error only at close. An earlier error is kept, as it is the
    // first cause.
    if (close(fd) != 0 && written) {
        written = false;
        err = errno;
    }
    // The rename is tried only after a complete write; up to here path still has its old contents.
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        if (written) err = errno;
        unlink(temporary.c_str());
        return writeError(err);
    }
    fsync(folderFd);  // the rename itself reaches the disk; some file systems cannot do this
    return NO_ERROR;
}

}  // namespace

APIRET resolveProfilePath(const char* name, std::string& path) {
    if (!name || !*name) return ERROR_INVALID_PARAMETER;
    std::string full = name;
    if (full.front() != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return ERROR_PATH_NOT_FOUND;
        full = std::string(cwd) + "/" + full;
    }
    std::string folder = folderOf(full), base = full.substr(folder.size());
    // A name ending in a slash leaves base empty, and the dot names denote folders, so none of
    // them can be a profile.
    if (base.empty() || base == "." || base == "..") return ERROR_INVALID_NAME;
    char resolved[PATH_MAX];
    // Only the folder has to exist. The profile itself may be missing, since the first write
    // creates it.
    if (!realpath(folder.c_str(), resolved)) return ERROR_PATH_NOT_FOUND;
    path = std::string(resolved);
    // realpath gives no trailing slash except for the root, where adding one would produce "//".
    if (path.back() != '/') path += '/';
    path += base;
    // A profile reached through a symbolic link is changed where it really lives.
    if (realpath(path.c_str(), resolved)) path = resolved;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return ERROR_ACCESS_DENIED;
    return NO_ERROR;
}

APIRET readProfileFile(const std::string& path, Contents& contents) {
    contents.clear();
    Fd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) {
        if (errno == ENOENT) return NO_ERROR;
        return errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
    }
    struct stat info {};
    if (fstat(file.fd, &info) != 0) return ERROR_READ_FAULT;
    if (!S_ISREG(info.st_mode)) return ERROR_ACCESS_DENIED;
    std::string text;
    FormatError error;
    if (static_cast<unsigned long long>(info.st_size) > kMaxFileSize) {
        error.reason = "larger than " + std::to_string(kMaxFileSize >> 20) + " MiB";
    } else {
        char chunk[65536];
        for (;;) {
            ssize_t n = read(file.fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return ERROR_READ_FAULT;
            if (n == 0) break;
            text.append(chunk, static_cast<size_t>(n));
            // Checked again while reading because the file may have grown since fstat.
            if (text.size() > kMaxFileSize) {
                error.reason = "larger than " + std::to_string(kMaxFileSize >> 20) + " MiB";
                break;
            }
        }
        // parseProfile runs only if no size error was set. For an oversized file error.line stays
        // 0, meaning the file as a whole.
        if (error.reason.empty() && parseProfile(text, contents, error)) return NO_ERROR;
    }
    contents.clear();
    std::fprintf(stderr, "platform: profile %s is damaged (line %zu: %s); left unchanged\n",
                 path.c_str(), error.line, error.reason.c_str());
    return ERROR_PROFILE_DAMAGED;
}

// path should come from resolveProfilePath: a bare name has no folder part and fails here. change
// runs with the lock held and must not update a profile in the same folder, because the second
// flock would wait for the first.
APIRET updateProfileFile(const std::string& path, const std::function<bool(Contents&)>& change,
                         Contents& contents) {
    // The folder is locked, not the profile, because each rename replaces the profile and a lock
    // on the old file would not stop a writer that opens the new one. Each call opens the folder
    // itself, so threads of one process exclude each other too.
    Fd folder(open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) return ERROR_PATH_NOT_FOUND;
    // Released by the kernel if this process dies, so no other writer waits for ever.
    while (flock(folder.fd, LOCK_EX) != 0) {
        if (errno != EINTR) return ERROR_WRITE_FAULT;
    }
    // A local copy is edited, so the caller's contents stay as they were if reading or writing
    // fails.
    Contents current;
    APIRET rc = readProfileFile(path, current);
    // If change returns false nothing is written, yet contents still receives what was just read.
    if (rc == NO_ERROR && change(current))
        rc = replaceFile(path, folder.fd, formatProfile(current));
    if (rc == NO_ERROR) contents = std::move(current);
    return rc;  // closing the folder releases the lock
}

}  // namespace prf
