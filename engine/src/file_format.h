// The header of an encrypted file (see engine/FORMAT.md).
#ifndef TERVUN_ENGINE_FILE_FORMAT_H
#define TERVUN_ENGINE_FILE_FORMAT_H

#include "key_derivation.h"

#include <array>
#include <cstdint>
#include <span>

namespace tervun_engine {

inline constexpr std::array<uint8_t, 8> kMagic = {'T', 'E', 'R', 'V', 'U', 'N', 'F', 0x1A};
// Version 2 seals chunks independently (so they can be sealed and opened in parallel); version 1,
// a secretstream, is still read.
inline constexpr uint16_t kFormatVersion = 2;
inline constexpr uint16_t kFormatVersionSecretstream = 1;
inline constexpr std::size_t kHeaderBytes = 104;
inline constexpr std::size_t kHeaderMacOffset = 72;
inline constexpr std::size_t kHeaderMacBytes = 32;
inline constexpr std::size_t kStreamHeaderBytes = 24;
// Version 2: the stream header field holds the chunk nonces' random prefix, then zeros.
inline constexpr std::size_t kNoncePrefixBytes = 16;
inline constexpr uint8_t kKdfArgon2id13 = 1;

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
