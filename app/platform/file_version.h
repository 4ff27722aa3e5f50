// Version information of files: the version record that each deliverable carries in its
// ELF file (abi/version_note.h). A file without one has version 0.0.0.0.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Four numbers, in the order of a dotted version.
struct FixedVersion {
    uint32_t Major = 0;
    uint32_t Minor = 0;
    uint32_t Release = 0;
    uint32_t Build = 0;

    friend bool operator==(const FixedVersion &, const FixedVersion &) = default;
};

// One string entry, "Key=Value" in the record.
struct VersionString {
    std::string Key;
    std::string Value;

    friend bool operator==(const VersionString &, const VersionString &) = default;
};

struct VersionRecord {
    FixedVersion FileVersion;
    FixedVersion ProductVersion;
    std::vector<VersionString> Strings; // in the record's order

    // The value of the first entry named Key; empty when there is none.
    std::string value(std::string_view Key) const;
};

// The record of the file at Path (UTF-8). None when the file is missing, unreadable, not an
// ELF file of this platform, carries no record, or is damaged.
std::optional<VersionRecord> ReadVersionRecord(const std::string &Path);

// As ReadVersionRecord for the image of a whole file held in memory.
std::optional<VersionRecord> ParseVersionRecord(std::span<const unsigned char> Image);

// The fixed file version of the file at Path; 0.0.0.0 whenever ReadVersionRecord gives none.
FixedVersion FixedFileVersion(const std::string &Path);

// Tests: runs with the path just before ReadVersionRecord opens a file. Returns the hook set
// before.
using VersionFileOpenHook = std::function<void(const std::string &Path)>;
VersionFileOpenHook SetVersionFileOpenHook(VersionFileOpenHook Hook);

} // namespace platform
