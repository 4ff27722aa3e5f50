// The message cipher: a text enciphered on trvcore's routines and armoured as Base64 lines,
// keyed by the message frame's engine record. No widgets here; the frame wraps the markers,
// keeps the length limits and finds the block again.
#pragma once

#include "tervun_data.h"
#include "trvcore.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace message_cipher {

// Size of the IV stream that trvcore's CBC_Init_IV fills.
inline constexpr std::size_t IVStreamBytes = TRV_IV_BYTES;

// Characters per Base64 line of an encrypted message: 19 groups of 4.
inline constexpr int32_t Base64LineWidth = 76;

struct MessageMarkerLines {
    std::string_view Begin;
    std::string_view End;
};

// The lines around the Base64 block of an encrypted message, compared exactly.
inline constexpr MessageMarkerLines MessageMarkers{
    "----------[begin tervun message]----------",
    "-----------[end tervun message]-----------",
};

// KeyMatrix, PassphraseMatrix and MessageCodeMatrix, the unit's state, as the last operation
// left them; read-only, for the tests.
struct KeyMatrices {
    std::span<const uint8_t, TRV_MATRIX_BYTES_MAX> Key;
    std::span<const uint8_t, TRV_MATRIX_BYTES_MAX> Passphrase;
    std::span<const uint8_t, TRV_MATRIX_BYTES_MAX> Code;
};
KeyMatrices LastKeyMatrices();

// Words that ByteCryptMMX processes for a length: length / 8 + 1, but exactly the words of a
// whole IV stream for its length. Buffers handed to it hold 8 times that many bytes.
constexpr int64_t ByteCryptWords(int64_t length) {
    return length == TRV_IV_BYTES ? TRV_IV_BYTES / 8 : length / 8 + 1;
}

// Builds KeyMatrix, PassphraseMatrix and MessageCodeMatrix from the record and the message
// length n (0 to IVStreamBytes), then writes the first n bytes of the IV stream that
// CBC_Init_IV would fill into IV and advances MessageCodeMatrix past the whole stream, as the
// full fill does. The rest of IV is left as it is.
void InitMessageKey(const TTervunData &Data, int32_t n, std::span<uint8_t, IVStreamBytes> IV);

// Enciphers the bytes of Text and returns their Base64 lines (width 76, CR LF between lines
// and after a full last line). Throws std::length_error above IVStreamBytes bytes; the
// frame's own limit is 2,000,000.
std::string EncodeMessage(const TTervunData &Data, std::string_view Text);

// Deciphers a Base64 block (the lines between the markers, joined by CR LF) and returns the
// bytes before the first zero byte. Throws std::length_error when the block decodes to more
// than IVStreamBytes bytes; blocks within the frame's limit never do.
std::string DecodeMessage(const TTervunData &Data, std::string_view Block);

} // namespace message_cipher
