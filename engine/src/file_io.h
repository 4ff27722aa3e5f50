// Reading the source and writing the target so that a target only ever appears complete.
#ifndef TERVUN_ENGINE_FILE_IO_H
#define TERVUN_ENGINE_FILE_IO_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tervun_engine {

// Why a file operation failed; errno_value is the system's code, for the message.
struct IoError {
    enum Kind {
        none,
        source_missing,
        source_not_regular,
        source_unreadable,
        target_invalid, // empty name or a name ending in "/"
        target_folder_missing,
        target_is_folder,
        target_not_regular,
        target_not_writable,
        same_file,
        disk_full,
        write_failed,
        read_failed,
    };
    Kind kind = none;
    int errno_value = 0;
    explicit operator bool() const { return kind != none; }
};

struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
};

class SourceFile {
public:
    SourceFile() = default;
    ~SourceFile();
    SourceFile(const SourceFile &) = delete;
    SourceFile &operator=(const SourceFile &) = delete;

    // Opens a regular file for reading only; the file is never written.
    IoError open(const std::string &path);
    uint64_t size() const { return size_; }
    FileId id() const { return id_; }
    const std::string &path() const { return path_; }
    // Fills as much of buffer as the file holds from `offset` on; returns the count (less only at
    // the end). Safe to call from several threads at once.
    IoError read_at(std::span<uint8_t> buffer, uint64_t offset, std::size_t &got);

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    FileId id_;
    std::string path_;
};

// The target's new contents: an unnamed file in the target's folder that gets its name only when
// complete and on disk, so that no kill or crash ever leaves a partial file under any name. Where
// the file system has no unnamed files, a hidden temporary file beside the target stands in and
// is removed on failure. Either way the file has mode 0600, whatever the umask.
class AtomicOutput {
public:
    enum class Naming {
        unnamed_if_possible,
        named, // always the named temporary file (tests of the fallback)
    };
    explicit AtomicOutput(Naming naming = Naming::unnamed_if_possible) : naming_(naming) {}
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput &) = delete;
    AtomicOutput &operator=(const AtomicOutput &) = delete;

    // Checks the target against the source (also through links, other spellings and other
    // mount points) and opens the target's folder; creates nothing yet. The cleanup of
    // leftovers spares the source and the target.
    IoError prepare(const std::string &target, const FileId &source,
                    const std::string &source_path = {});
    // Creates the new file in the folder that prepare() opened.
    IoError create();
    IoError write(std::span<const uint8_t> data);
    // Flushes the data to disk and puts it in place of the target.
    IoError commit();
    // Drops what was written; also done by the destructor when commit() did not succeed.
    void discard();

    // Name of the temporary file inside the target's folder; empty while the file has no name.
    const std::string &temp_name() const { return temp_name_; }
    bool unnamed() const { return unnamed_; }
    // Tests only: runs between the last write and the rename of the named temporary file.
    void set_before_rename(std::function<void()> step) { before_rename_ = std::move(step); }

private:
    IoError create_named();
    IoError link_unnamed();

    Naming naming_;
    FileId source_;
    std::string source_name_;
    FileId target_; // the existing target, if any
    std::function<void()> before_rename_;
    int dir_fd_ = -1;
    int fd_ = -1;
    bool unnamed_ = false;
    bool in_memory_ = false; // on tmpfs or ramfs
    std::string name_;
    std::string temp_name_;
    uint64_t written_ = 0;
    uint64_t started_ = 0; // writeback started up to here
    uint64_t dropped_ = 0; // on disk and out of the page cache up to here
};

// Splits a path into its folder ("." when none) and its last component.
void split_path(const std::string &path, std::string &folder, std::string &name);

} // namespace tervun_engine

#endif
