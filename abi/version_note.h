// The fixed version record that every deliverable carries: one ELF note in the section
// ".note.tervun.version", read back by platform::ReadVersionRecord.
//
// Layout (the file's byte order, every part 4-byte aligned):
//   uint32 namesz = 7, uint32 descsz, uint32 type = TERVUN_VERSION_NOTE_TYPE,
//   name "Tervun\0" padded to 8 bytes,
//   descriptor: uint16[4] file version (major, minor, release, build),
//               uint16[4] product version,
//               string entries "Key=Value\0" in UTF-8 (FileVersion, ProductVersion,
//               FileDescription, ProductName, InternalName, OriginalFilename),
//               ended by an empty entry or the end of the descriptor;
//   zero padding to a multiple of 4.
#ifndef TERVUN_VERSION_NOTE_H
#define TERVUN_VERSION_NOTE_H

#include <stdint.h>

#define TERVUN_VERSION_NOTE_SECTION ".note.tervun.version"
#define TERVUN_VERSION_NOTE_NAME "Tervun"
#define TERVUN_VERSION_NOTE_TYPE 1u
// Bytes of fixed numbers in front of the string entries.
#define TERVUN_VERSION_NOTE_FIXED_SIZE 16u

#if defined(__has_attribute)
#if __has_attribute(retain)
#define TERVUN_VERSION_NOTE_RETAIN , retain
#endif
#endif
#ifndef TERVUN_VERSION_NOTE_RETAIN
#define TERVUN_VERSION_NOTE_RETAIN
#endif

// Places the record of one deliverable (one use per file). File and product version are the
// same: four numbers and their dotted text, which the build derives from the project version.
#define TERVUN_VERSION_NOTE(major, minor, release, build, text, description, product,              \
                            internal_name, original_name)                                          \
    TERVUN_VERSION_NOTE_STRINGS_(major, minor, release, build,                                     \
                                 "FileVersion=" text "\0"                                          \
                                 "ProductVersion=" text "\0"                                       \
                                 "FileDescription=" description "\0"                               \
                                 "ProductName=" product "\0"                                       \
                                 "InternalName=" internal_name "\0"                                \
                                 "OriginalFilename=" original_name)

#define TERVUN_VERSION_NOTE_STRINGS_(major, minor, release, build, entries)                        \
    static const struct {                                                                          \
        uint32_t namesz, descsz, type;                                                             \
        char name[8];                                                                              \
        uint16_t version[8];                                                                       \
        char strings[(sizeof(entries) + 3u) & ~3u];                                                \
    } tervun_version_note __attribute__((section(TERVUN_VERSION_NOTE_SECTION), aligned(4),         \
                                         used TERVUN_VERSION_NOTE_RETAIN)) = {                     \
        sizeof(TERVUN_VERSION_NOTE_NAME),                                                          \
        TERVUN_VERSION_NOTE_FIXED_SIZE + sizeof(entries),                                          \
        TERVUN_VERSION_NOTE_TYPE,                                                                  \
        TERVUN_VERSION_NOTE_NAME,                                                                  \
        {(major), (minor), (release), (build), (major), (minor), (release), (build)},              \
        entries}

#endif
