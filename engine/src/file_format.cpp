/*
 * Converts a FileHeader to and from the fixed 104-byte header at the start of an encrypted file,
 * and computes its keyed MAC. serialize_header writes each field little-endian at its layout
 * offset. It takes the magic, length and KDF id from constants rather than from the struct.
 * parse_header checks the magic, version, length, reserved bytes and limits in that order, so a
 * short or foreign file gets the most specific answer. header_mac covers only the bytes before the
 * MAC field, so a writer can serialize, compute the MAC over the result and then place it.
 */
#include "file_format.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace tervun_engine {

namespace {

// The field's integer (four bytes at most), little-endian over its size.
void put(HeaderBytes &out, HeaderField field, uint32_t value) {
    // Low byte first: version 2 in its two-byte field becomes 02 00.
    for (std::size_t i = 0; i < field.size; ++i)
        out[field.offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Builds the value from the field's last byte down, shifting earlier bytes up; 02 00 reads back as
// 2.
uint32_t get(const uint8_t *bytes, HeaderField field) {
    uint32_t value = 0;
    // `i-- > 0` runs i from size-1 to 0 without wrapping the unsigned counter.
    for (std::size_t i = field.size; i-- > 0;)
        value = (value << 8) | bytes[field.offset + i];
    return value;
}

// The header's arrays have their fields' sizes (file_format.h).
template <std::size_t N>
void put_bytes(HeaderBytes &out, HeaderField field, const std::array<uint8_t, N> &bytes) {
    // Copies the whole array, so N must equal field.size; the header's static_asserts hold this
    // for salt and magic.
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(field.offset));
}

bool all_zero(const uint8_t *bytes, HeaderField field) {
    return std::all_of(bytes + field.offset, bytes + field.end(), [](uint8_t b) { return b == 0; });
}

} // namespace

// The zero-initialised array leaves every reserved field zero, which parse_header insists on.
HeaderBytes serialize_header(const FileHeader &header) {
    HeaderBytes out{};
    put_bytes(out, layout::magic, kMagic);
    put(out, layout::version, header.version);
    put(out, layout::length, static_cast<uint32_t>(kHeaderBytes));
    put(out, layout::kdf, kKdfArgon2id13);
    put(out, layout::strength, header.strength);
    put(out, layout::opslimit, header.kdf.opslimit);
    put(out, layout::memlimit, header.kdf.memlimit_kib);
    put(out, layout::chunk_size, header.chunk_bytes);
    put_bytes(out, layout::salt, header.salt);
    put_bytes(out, layout::stream_header, header.stream_header);
    put_bytes(out, layout::mac, header.mac);
    return out;
}

HeaderCheck parse_header(std::span<const uint8_t> bytes, FileHeader &header) {
    // Empty input, or any mismatch within the bytes present, is not_ours.
    const std::size_t magic_seen = std::min(bytes.size(), kMagic.size());
    if (magic_seen == 0 || !std::equal(bytes.begin(), bytes.begin() + magic_seen, kMagic.begin()))
        return HeaderCheck::not_ours;
    if (bytes.size() < kMagic.size())
        return HeaderCheck::not_ours;
    // Version is judged before length, so a short file of an unknown version reports unsupported
    // rather than truncated.
    const bool has_version = bytes.size() >= layout::version.end();
    const auto version =
        static_cast<uint16_t>(has_version ? get(bytes.data(), layout::version) : 0);
    if (has_version && version != kFormatVersion && version != kFormatVersionSecretstream)
        return HeaderCheck::unsupported;
    if (bytes.size() < kHeaderBytes)
        return HeaderCheck::truncated;

    const uint8_t *p = bytes.data();
    if (get(p, layout::length) != kHeaderBytes || get(p, layout::kdf) != kKdfArgon2id13 ||
        !all_zero(p, layout::reserved_1) || !all_zero(p, layout::reserved_2))
        return HeaderCheck::invalid;
    // Only version 2 needs reserved_3 zero; in version 1 those bytes belong to the secretstream
    // header.
    if (version == kFormatVersion && !all_zero(p, layout::reserved_3))
        return HeaderCheck::invalid;
    header.version = version;
    // Strength is taken as stored and not range-checked.
    header.strength = static_cast<uint8_t>(get(p, layout::strength));
    header.kdf.opslimit = get(p, layout::opslimit);
    header.kdf.memlimit_kib = get(p, layout::memlimit);
    header.chunk_bytes = get(p, layout::chunk_size);
    // This check runs after the fields above are stored, so on invalid the header already holds
    // version through chunk_bytes. Chunk sizes must lie within 1024..16 MiB inclusive.
    if (!kdf_params_acceptable(header.kdf) || header.chunk_bytes < kChunkBytesMin ||
        header.chunk_bytes > kChunkBytesMax)
        return HeaderCheck::invalid;
    std::memcpy(header.salt.data(), p + layout::salt.offset, layout::salt.size);
    std::memcpy(header.stream_header.data(), p + layout::stream_header.offset,
                layout::stream_header.size);
    std::memcpy(header.mac.data(), p + layout::mac.offset, layout::mac.size);
    return HeaderCheck::ok;
}

std::array<uint8_t, kHeaderMacBytes> header_mac(const HeaderBytes &bytes,
                                                std::span<const uint8_t, kKeyBytes> key) {
    std::array<uint8_t, kHeaderMacBytes> mac{};
    // Hashes bytes 0..71 only, keyed with the 32-byte key, so the stored MAC never feeds its own
    // computation.
    crypto_generichash_blake2b(mac.data(), mac.size(), bytes.data(), kHeaderMacOffset, key.data(),
                               key.size());
    return mac;
}

} // namespace tervun_engine
