// A FAT or exFAT file system in an image file, mounted for a test: through the kernel's loop
// mount where the kernel has the driver (as root), else through FUSE (fusefat, exfat-fuse).
// btrfs and xfs images, for the copy-on-write cases, only through the kernel's loop mount.
// Where neither can be had, mounted() is false and skip_reason() says why.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tervun_testing {

enum class RemovableFs { fat, exfat, btrfs, xfs };

inline const char *fs_name(RemovableFs kind) {
    switch (kind) {
    case RemovableFs::fat:
        return "FAT";
    case RemovableFs::exfat:
        return "exFAT";
    case RemovableFs::btrfs:
        return "btrfs";
    case RemovableFs::xfs:
        return "xfs";
    }
    return "?";
}

class MountedImage {
public:
    explicit MountedImage(RemovableFs kind) : kind_(kind) {
        std::string base = (std::filesystem::temp_directory_path() / "tervun-fs-XXXXXX").string();
        if (::mkdtemp(base.data()) == nullptr) {
            reason_ = "no scratch folder";
            return;
        }
        base_ = base;
        image_ = base_ + "/image";
        dir_ = base_ + "/mnt";
        std::filesystem::create_directory(dir_);
        const bool fat = kind == RemovableFs::fat;
        const bool loop_only = kind == RemovableFs::btrfs || kind == RemovableFs::xfs;
        const std::string driver = fat                          ? "vfat"
                                   : kind == RemovableFs::exfat ? "exfat"
                                   : kind == RemovableFs::btrfs ? "btrfs"
                                                                : "xfs";
        const std::string mkfs = "mkfs." + driver;
        // mkfs.xfs makes nothing below 300 MB, mkfs.btrfs below about 110 MB; images are sparse.
        const std::string size = kind == RemovableFs::xfs     ? "300M"
                                 : kind == RemovableFs::btrfs ? "128M"
                                                              : "96M";
        if (!run("truncate -s " + size + " " + image_) || !run(mkfs + " " + image_)) {
            reason_ =
                std::string("cannot make a ") + fs_name(kind) + " image (" + mkfs + " missing?)";
            return;
        }
        if (::geteuid() == 0 && kernel_has(driver) &&
            run("mount -t " + driver + " -o loop " + image_ + " " + dir_)) {
            unmount_ = "umount " + dir_;
            kernel_loop_ = true;
        } else if (loop_only) {
            reason_ = std::string("cannot mount a ") + fs_name(kind) +
                      " image here (needs root and the kernel's " + driver + " driver)";
            return;
            // fusefat single-threaded: its threaded mode lets parallel writers hand one cluster to
            // a folder and a file at once (a file read back as folder entries), a driver fault that
            // would fail the parallel tests at random.
        } else if (fat && run("fusefat -s -o rw+ " + image_ + " " + dir_)) {
            unmount_ = "fusermount -u " + dir_;
        } else if (!fat && ::geteuid() == 0 && attach_loop() &&
                   run("mount.exfat-fuse " + loop_ + " " + dir_)) {
            unmount_ = "fusermount -u " + dir_;
        } else {
            reason_ = std::string("cannot mount a ") + fs_name(kind) +
                      " image here (no kernel driver, and no FUSE mount: needs /dev/fuse, " +
                      (fat ? "fusefat" : "exfat-fuse and root for a loop device") + ")";
            return;
        }
        mounted_ = is_mount_point();
        if (!mounted_)
            reason_ = std::string("the ") + fs_name(kind) + " mount did not appear";
    }
    ~MountedImage() {
        unmount();
        if (!loop_.empty())
            run("losetup -d " + loop_);
        std::error_code ec;
        if (!base_.empty() && !is_mount_point())
            std::filesystem::remove_all(base_, ec);
    }
    MountedImage(const MountedImage &) = delete;
    MountedImage &operator=(const MountedImage &) = delete;

    bool mounted() const { return mounted_; }
    const std::string &skip_reason() const { return reason_; }
    // The mounted file system's root.
    const std::string &path() const { return dir_; }
    RemovableFs kind() const { return kind_; }
    // The image file, whose bytes hold what the file system left on its device.
    const std::string &image() const { return image_; }

    // Fails every request still waiting on a FUSE mount's driver, so that no process hangs on
    // a driver that stopped answering; the mount is of no further use. False where it is no
    // FUSE mount or the connection cannot be reached.
    bool abort_fuse() {
        struct stat st {};
        const std::string control = base_ + "/fusectl";
        if (unmount_.rfind("fusermount", 0) != 0 || ::stat(dir_.c_str(), &st) != 0 ||
            !std::filesystem::create_directory(control) ||
            ::mount("fusectl", control.c_str(), "fusectl", 0, nullptr) != 0)
            return false;
        const bool aborted =
            bool(std::ofstream(control + "/" + std::to_string(minor(st.st_dev)) + "/abort")
                 << 1 << std::flush);
        ::umount2(control.c_str(), MNT_DETACH);
        std::filesystem::remove(control);
        return aborted;
    }

    // Ends the mount early, here and in every other mount namespace, so that every write has
    // reached the image; true when it ended. A process that made itself a private mount
    // namespace meanwhile (unshare -m) holds a copy of the mount, which keeps the file system
    // alive after the umount here: it is flushed first, its mount point is then removed, which
    // detaches those copies, and the kernel's loop device must have let go of the image.
    bool unmount() {
        if (unmount_.empty())
            return true;
        bool flushed = false;
        if (const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
            flushed = ::syncfs(fd) == 0;
            ::close(fd);
        }
        // A FUSE daemon may still hold the mount for a moment after the last file closed.
        for (int attempt = 0; attempt < 50 && !unmount_.empty(); ++attempt) {
            if (run(unmount_))
                unmount_.clear();
            else
                ::usleep(100000);
        }
        if (!unmount_.empty())
            return false;
        const bool detached = ::rmdir(dir_.c_str()) == 0;
        return flushed && detached && (!kernel_loop_ || image_released());
    }

private:
    static bool run(const std::string &command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    static bool kernel_has(const std::string &driver) {
        std::ifstream list("/proc/filesystems");
        std::string line;
        while (std::getline(list, line))
            if (line.size() > driver.size() && line.ends_with("\t" + driver))
                return true;
        return false;
    }
    bool attach_loop() {
        const std::string out = base_ + "/loop";
        if (std::system(("losetup -f --show " + image_ + " >" + out + " 2>/dev/null").c_str()) != 0)
            return false;
        std::ifstream in(out);
        std::getline(in, loop_);
        return !loop_.empty();
    }
    // True once no loop device reads the image any more; the last copy of a mount lets go of
    // it as it ends, which may take a moment.
    bool image_released() const {
        std::error_code ec;
        const std::string image = std::filesystem::canonical(image_, ec).string();
        for (int attempt = 0; attempt < 1500; ++attempt) {
            bool held = false;
            for (const auto &device : std::filesystem::directory_iterator("/sys/block", ec)) {
                std::ifstream backing(device.path() / "loop" / "backing_file");
                std::string file;
                held = held || (std::getline(backing, file) && file == image);
            }
            if (!held)
                return true;
            ::usleep(20000);
        }
        return false;
    }
    bool is_mount_point() const {
        struct stat inner {
        }, outer{};
        return ::stat(dir_.c_str(), &inner) == 0 && ::stat(base_.c_str(), &outer) == 0 &&
               inner.st_dev != outer.st_dev;
    }

    RemovableFs kind_;
    bool mounted_ = false;
    bool kernel_loop_ = false;
    std::string reason_;
    std::string base_, image_, dir_, loop_, unmount_;
};

// A second mount point of a folder, for as long as the object lives (needs CAP_SYS_ADMIN).
// Where it cannot be made, made() is false and skip_reason() says why.
class BindMount {
public:
    BindMount(const std::string &folder, const std::string &at) : at_(at) {
        std::error_code ec;
        std::filesystem::create_directory(at_, ec);
        made_ = ::mount(folder.c_str(), at_.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount() {
        if (made_)
            ::umount2(at_.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove(at_, ec);
    }
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    bool made() const { return made_; }
    std::string skip_reason() const {
        return "cannot bind-mount a folder here (needs CAP_SYS_ADMIN)";
    }

private:
    std::string at_;
    bool made_ = false;
};

} // namespace tervun_testing
