// The header of an encrypted file (see engine/FORMAT.md).
#ifndef TERVUN_ENGINE_FILE_FORMAT_H
#define TERVUN_ENGINE_FILE_FORMAT_H

#include "key_derivation.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace tervun_engine {

inline constexpr std::array<uint8_t, 8> kMagic = {'T', 'E', 'R', 'V', 'U', 'N', 'F', 0x1A};
// Version 2 seals chunks independently (so they can be sealed and opened in parallel); version 1,
// a secretstream, is still read.
inline constexpr uint16_t kFormatVersion = 2;
inline constexpr uint16_t kFormatVersionSecretstream = 1;
inline constexpr uint8_t kKdfArgon2id13 = 1;

// Where a field of the header lies, in bytes from the start of the file.
struct HeaderField {
    std::size_t offset;
    std::size_t size;
    constexpr std::size_t end() const { return offset + size; }
};

// The header's layout, field by field, under the names of engine/FORMAT.md; integers are
// little-endian over the field's size.
namespace layout {
inline constexpr HeaderField magic{0, 8};
inline constexpr HeaderField version{8, 2};
inline constexpr HeaderField length{10, 2};
inline constexpr HeaderField kdf{12, 1};
inline constexpr HeaderField strength{13, 1};
inline constexpr HeaderField reserved_1{14, 2};
inline constexpr HeaderField opslimit{16, 4};
inline constexpr HeaderField memlimit{20, 4};
inline constexpr HeaderField chunk_size{24, 4};
inline constexpr HeaderField reserved_2{28, 4};
inline constexpr HeaderField salt{32, 16};
// Version 1: a secretstream header; version 2: the nonce prefix, then a reserved field.
inline constexpr HeaderField stream_header{48, 24};
inline constexpr HeaderField nonce_prefix{48, 16};
inline constexpr HeaderField reserved_3{64, 8};
inline constexpr HeaderField mac{72, 32};
inline constexpr std::size_t bytes = mac.end();

constexpr bool fields_follow(std::initializer_list<HeaderField> fields) {
    std::size_t at = 0;
    for (const HeaderField &f : fields) {
        if (f.offset != at)
            return false;
        at = f.end();
    }
    return at == bytes;
}
static_assert(fields_follow({magic, version, length, kdf, strength, reserved_1, opslimit, memlimit,
                             chunk_size, reserved_2, salt, stream_header, mac}));
static_assert(fields_follow({magic, version, length, kdf, strength, reserved_1, opslimit, memlimit,
                             chunk_size, reserved_2, salt, nonce_prefix, reserved_3, mac}));
static_assert(bytes == 104);
} // namespace layout

inline constexpr std::size_t kHeaderBytes = layout::bytes;
inline constexpr std::size_t kHeaderMacOffset = layout::mac.offset;
inline constexpr std::size_t kHeaderMacBytes = layout::mac.size;
inline constexpr std::size_t kStreamHeaderBytes = layout::stream_header.size;
// Version 2: the stream header field holds the chunk nonces' random prefix, then zeros.
inline constexpr std::size_t kNoncePrefixBytes = layout::nonce_prefix.size;
static_assert(layout::salt.size == kSaltBytes);
static_assert(layout::magic.size == kMagic.size());

inline constexpr uint32_t kDefaultChunkBytes = 1024 * 1024;
inline constexpr uint32_t kChunkBytesMin = 1024;
inline constexpr uint32_t kChunkBytesMax = 16 * 1024 * 1024;

struct FileHeader {
    uint16_t version = kFormatVersion;
    uint8_t strength = 0; // informational: the step the parameters came from
    KdfParams kdf;
    uint32_t chunk_bytes = kDefaultChunkBytes;
    std::array<uint8_t, kSaltBytes> salt{};
    std::array<uint8_t, kStreamHeaderBytes> stream_header{}; // version 2: nonce prefix, zeros
    std::array<uint8_t, kHeaderMacBytes> mac{};
};

using HeaderBytes = std::array<uint8_t, kHeaderBytes>;

enum class HeaderCheck {
    ok,
    not_ours,    // magic missing: some other file
    unsupported, // ours, but a format version we do not read
    truncated,   // ours, but shorter than a header
    invalid,     // ours, with values no writer of this version produces or that we refuse
};

// The MAC field is written as given; compute it over the first kHeaderMacOffset bytes.
HeaderBytes serialize_header(const FileHeader &header);

// Reads what the file starts with (fewer than kHeaderBytes when the file is short).
HeaderCheck parse_header(std::span<const uint8_t> bytes, FileHeader &header);

// Keyed BLAKE2b over the header bytes before the MAC field.
std::array<uint8_t, kHeaderMacBytes> header_mac(const HeaderBytes &bytes,
                                                std::span<const uint8_t, kKeyBytes> key);

} // namespace tervun_engine

#endif
