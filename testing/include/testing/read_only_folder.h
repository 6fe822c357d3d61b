// A folder that the calling thread cannot write to, also when the tests run as root: the folder
// loses its write permission, and the thread gives up, for as long as the object lives, the
// capabilities that let root write past permissions. Capabilities belong to each thread, so the
// rest of the test program keeps them. Writes made on other threads are not covered.
#pragma once

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        struct stat info {};
        if (stat(folder_.c_str(), &info) != 0) return;
        mode_ = info.st_mode & 07777;
        if (chmod(folder_.c_str(), mode_ & ~0222u) != 0) return;
        chmodded_ = true;
        header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        const uint32_t writePast = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) |
                                   (1u << CAP_FOWNER) | (1u << CAP_LINUX_IMMUTABLE);
        lowered[0].effective &= ~writePast;
        capsLowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~ReadOnlyFolder() {
        if (capsLowered_) syscall(SYS_capset, &header_, saved_);
        if (chmodded_) chmod(folder_.c_str(), mode_);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether the folder really refuses a new file from this thread; when it does not (a file
    // system that ignores permissions, capabilities that could not be given up), a test skips.
    bool holds() const {
        if (!chmodded_) return false;
        const std::filesystem::path probe = folder_ / ".write-probe";
        { std::ofstream(probe) << "x"; }
        std::error_code error;
        if (!std::filesystem::exists(probe, error)) return true;
        std::filesystem::remove(probe, error);
        return false;
    }

  private:
    std::filesystem::path folder_;
    mode_t mode_ = 0755;
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool chmodded_ = false;
    bool capsLowered_ = false;
};

}  // namespace testing_support
