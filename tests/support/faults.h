// Real write faults for tests: a tiny file system that is full, and a file
// made immutable. Tests run as root, where permissions alone refuse no
// write, so these are the faults a user's machine really gives. Each guard
// undoes its fault when it goes, whatever the test did meanwhile.
#pragma once

#include "support/process.h"

#include <linux/fs.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace orvana::testing {

// A tmpfs of `bytes` mounted on `folder` (which must exist) until the guard
// goes; mounted() is false where mounting is not allowed (the test skips).
class TinyDisk {
public:
    TinyDisk(std::filesystem::path folder, std::size_t bytes) : folder_(std::move(folder)) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TinyDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }
    // Fills what is left with one file, to the last byte.
    void fill() const {
        const std::filesystem::path filler = folder_ / "filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return;
        char block[4096] = {};
        for (std::size_t size = sizeof block; size > 0;) {
            if (::write(fd, block, size) < 0) {
                if (errno != ENOSPC) break;
                size /= 2;  // the last page may take a little more
            }
        }
        ::close(fd);
    }
    // Gives the space back.
    void free() const {
        std::error_code ignored;
        std::filesystem::remove(folder_ / "filler", ignored);
    }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

// A btrfs of 128 MB in an image file under `folder`, loop-mounted on
// `folder`/disk until the guard goes: a file system that clones files
// (FICLONE). mounted() is false where mkfs.btrfs or loop devices are
// missing (the test skips).
class CloningDisk {
public:
    explicit CloningDisk(const std::filesystem::path& folder)
        : image_(folder / "btrfs.img"), mountPoint_(folder / "disk") {
        std::error_code ec;
        std::filesystem::create_directories(mountPoint_, ec);
        const std::string img = image_.string(), at = mountPoint_.string();
        mounted_ = run({"/usr/bin/truncate", "-s", "128M", img}).status == 0 &&
                   run({"/usr/sbin/mkfs.btrfs", "-q", img}).status == 0 &&
                   run({"/usr/bin/mount", "-o", "loop", img, at}).status == 0;
    }
    ~CloningDisk() {
        if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove(image_, ignored);
    }
    CloningDisk(const CloningDisk&) = delete;
    CloningDisk& operator=(const CloningDisk&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] const std::filesystem::path& path() const { return mountPoint_; }

private:
    std::filesystem::path image_, mountPoint_;
    bool mounted_ = false;
};

// `chattr +i` on a file until the guard goes (or lift()): it can be neither
// changed nor replaced, not even by root. set() is false where the file
// system has no such flag.
class Immutable {
public:
    explicit Immutable(std::filesystem::path file) : file_(std::move(file)) { set_ = flag(true); }
    ~Immutable() { lift(); }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    [[nodiscard]] bool set() const { return set_; }
    void lift() {
        if (set_) flag(false);
        set_ = false;
    }

private:
    bool flag(bool on) const {
        const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    std::filesystem::path file_;
    bool set_ = false;
};

}  // namespace orvana::testing
