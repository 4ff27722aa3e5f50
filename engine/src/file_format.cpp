#include "file_format.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace tervun_engine {

namespace {

void put16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t get16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t get32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

HeaderBytes serialize_header(const FileHeader &header) {
    HeaderBytes out{};
    std::copy(kMagic.begin(), kMagic.end(), out.begin());
    put16(&out[8], header.version);
    put16(&out[10], static_cast<uint16_t>(kHeaderBytes));
    out[12] = kKdfArgon2id13;
    out[13] = header.strength;
    put32(&out[16], header.kdf.opslimit);
    put32(&out[20], header.kdf.memlimit_kib);
    put32(&out[24], header.chunk_bytes);
    std::copy(header.salt.begin(), header.salt.end(), out.begin() + 32);
    std::copy(header.stream_header.begin(), header.stream_header.end(), out.begin() + 48);
    std::copy(header.mac.begin(), header.mac.end(), out.begin() + kHeaderMacOffset);
    return out;
}

HeaderCheck parse_header(std::span<const uint8_t> bytes, FileHeader &header) {
    const std::size_t magic_seen = std::min(bytes.size(), kMagic.size());
    if (magic_seen == 0 || !std::equal(bytes.begin(), bytes.begin() + magic_seen, kMagic.begin()))
        return HeaderCheck::not_ours;
    if (bytes.size() < kMagic.size())
        return HeaderCheck::not_ours;
    const uint16_t version = bytes.size() >= 10 ? get16(&bytes[8]) : 0;
    if (bytes.size() >= 10 && version != kFormatVersion && version != kFormatVersionSecretstream)
        return HeaderCheck::unsupported;
    if (bytes.size() < kHeaderBytes)
        return HeaderCheck::truncated;

    const uint8_t *p = bytes.data();
    if (get16(p + 10) != kHeaderBytes || p[12] != kKdfArgon2id13 || get16(p + 14) != 0 ||
        get32(p + 28) != 0)
        return HeaderCheck::invalid;
    if (version == kFormatVersion &&
        !std::all_of(p + 48 + kNoncePrefixBytes, p + 48 + kStreamHeaderBytes,
                     [](uint8_t b) { return b == 0; }))
        return HeaderCheck::invalid;
    header.version = version;
    header.strength = p[13];
    header.kdf.opslimit = get32(p + 16);
    header.kdf.memlimit_kib = get32(p + 20);
    header.chunk_bytes = get32(p + 24);
    if (!kdf_params_acceptable(header.kdf) || header.chunk_bytes < kChunkBytesMin ||
        header.chunk_bytes > kChunkBytesMax)
        return HeaderCheck::invalid;
    std::memcpy(header.salt.data(), p + 32, kSaltBytes);
    std::memcpy(header.stream_header.data(), p + 48, kStreamHeaderBytes);
    std::memcpy(header.mac.data(), p + kHeaderMacOffset, kHeaderMacBytes);
    return HeaderCheck::ok;
}

std::array<uint8_t, kHeaderMacBytes> header_mac(const HeaderBytes &bytes,
                                                std::span<const uint8_t, kKeyBytes> key) {
    std::array<uint8_t, kHeaderMacBytes> mac{};
    crypto_generichash_blake2b(mac.data(), mac.size(), bytes.data(), kHeaderMacOffset, key.data(),
                               key.size());
    return mac;
}

} // namespace tervun_engine
