#pragma once
// A tmpfs on a folder of a test's root, so that a move really crosses file systems; unmounted
// however the test ends, before the root goes. Linux only, and only where the test may mount.
#if defined(__linux__)
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace sorvana::test {

class TmpfsMount {
public:
    explicit TmpfsMount(const std::string& dir) : dir_(dir) {
        std::filesystem::create_directories(dir);
        mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64m,mode=0700") == 0;
        if (!mounted_) error_ = errno;
    }
    ~TmpfsMount() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool mounted() const { return mounted_; }
    std::string why() const { return "cannot mount a tmpfs on " + dir_ + ": " + std::strerror(error_); }

private:
    std::string dir_;
    bool mounted_ = false;
    int error_ = 0;
};

}  // namespace sorvana::test
#endif
