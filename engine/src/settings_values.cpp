/*
 * Moves the eight settings between the record and SettingsValues. read_settings copies the fields
 * and brings them into range. SettingsTextStore::write copies the three texts into storage kept
 * per record address and points the record at those copies. Passphrases go into SecureBytes with a
 * trailing zero, so the record gets C strings. load_matrix_file and matrix_fingerprint check and
 * label a matrix taken from disk.
 */
#include "settings_values.h"

#include "engine_language.h"
#include "key_derivation.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace tervun_engine {

namespace {

SecureBytes secure_text(const std::string &text) {
    // The extra byte stays zero from the SecureBytes constructor and ends the C string: "geheim"
    // takes 7 bytes, the last one 0. If the allocation fails, valid() is false and write hands out
    // "" instead.
    SecureBytes bytes(text.size() + 1);
    if (bytes.valid() && !text.empty())
        std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

void wipe(std::string &text) {
    // Zeroes the characters in the string's current buffer before the string frees it.
    if (!text.empty())
        sodium_memzero(text.data(), text.size());
}

} // namespace

SettingsValues::~SettingsValues() {
    // Only the two passphrases are wiped; the matrix name is left as it is.
    wipe(passphrase1);
    wipe(passphrase2);
}

SettingsValues read_settings(const TTervunData &data) {
    SettingsValues v;
    v.passphrase1 = data.Passphrase1 ? data.Passphrase1 : "";
    v.passphrase2 = data.Passphrase2 ? data.Passphrase2 : "";
    v.matrix_name = data.MatrixName ? data.MatrixName : u"";
    // Out-of-range rounds are pulled to the nearest bound: 0 becomes 1 and 250 becomes 100.
    v.cipher_rounds = std::clamp(data.CipherRounds, kCipherRoundsMin, kCipherRoundsMax);
    // Any size not in the list, for example 300, becomes 128.
    v.matrix_size =
        std::find(kMatrixSizes.begin(), kMatrixSizes.end(), data.MatrixSize) != kMatrixSizes.end()
            ? data.MatrixSize
            : 128;
    v.use_mmx = data.UseMMX != 0 ? 1 : 0;
    v.strength = clamp_strength(data.EngineParam2);
    std::memcpy(v.matrix.data(), data.Matrix, kMatrixBytes);
    return v;
}

void SettingsTextStore::write(const SettingsValues &values, TTervunData &data) {
    Texts fresh{secure_text(values.passphrase1), secure_text(values.passphrase2),
                values.matrix_name};
    // The record's old texts may live in this store: replace them only after the copies exist.
    Texts &slot = texts_[&data];
    // The move assignment releases the slot's previous SecureBytes, so pointers this record got
    // from an earlier write stop being valid here.
    slot = std::move(fresh);
    data.Passphrase1 =
        slot.passphrase1.valid() ? reinterpret_cast<const char *>(slot.passphrase1.data()) : "";
    data.Passphrase2 =
        slot.passphrase2.valid() ? reinterpret_cast<const char *>(slot.passphrase2.data()) : "";
    // The pointer stays valid while the slot lives, because std::map nodes do not move when other
    // records are added.
    data.MatrixName = slot.matrix_name.c_str();
    data.CipherRounds = values.cipher_rounds;
    data.MatrixSize = values.matrix_size;
    data.UseMMX = values.use_mmx;
    data.EngineParam2 = values.strength;
    std::memcpy(data.Matrix, values.matrix.data(), kMatrixBytes);
}

std::optional<std::array<uint8_t, kMatrixBytes>> load_matrix_file(const std::string &path,
                                                                  std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = say(Sentence::matrix_unreadable, {path});
        return std::nullopt;
    }
    std::array<uint8_t, kMatrixBytes> matrix{};
    in.read(reinterpret_cast<char *>(matrix.data()), matrix.size());
    // A file shorter than 1024 bytes leaves gcount below the size.
    const bool full = in.gcount() == static_cast<std::streamsize>(matrix.size());
    char extra = 0;
    // One more byte is tried only after a full read; a 1025-byte file sets longer.
    const bool longer = full && in.read(&extra, 1).gcount() == 1;
    if (!full || longer) {
        // The partly read matrix is zeroed before the error return.
        sodium_memzero(matrix.data(), matrix.size());
        error = say(Sentence::matrix_wrong_size, {path});
        return std::nullopt;
    }
    return matrix;
}

std::string matrix_fingerprint(const std::array<uint8_t, kMatrixBytes> &matrix) {
    uint8_t tag[6];
    // An unkeyed 6-byte BLAKE2b digest gives 12 hex digits.
    crypto_generichash_blake2b(tag, sizeof tag, matrix.data(), matrix.size(), nullptr, 0);
    char hex[2 * sizeof tag + 1];
    sodium_bin2hex(hex, sizeof hex, tag, sizeof tag);
    std::string out;
    // Inserts a dash before every fourth digit after the first, so 12 digits become three groups
    // of four: 14 characters.
    for (std::size_t i = 0; i < 2 * sizeof tag; ++i) {
        if (i > 0 && i % 4 == 0)
            out += '-';
        out += hex[i];
    }
    return out;
}

} // namespace tervun_engine
