// The password generator's logic without widgets: the character classes, the repeat test, the
// seeding of the random buffer and one try at a password.
#pragma once

#include "trvcore.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace password_gen {

// A character may not repeat any of the last RepeatWindow characters of the password.
inline constexpr int32_t RepeatWindow = 4;
// The random buffer is a code matrix of this size.
inline constexpr int32_t RandomBufferSize = TRV_MATRIX_BYTES_MAX;
// Bytes of the system's random source mixed in at each seeding step.
inline constexpr std::size_t EntropyBytes = 32;

// The five classes, on single bytes; the first four do not overlap.
bool isCharLower(uint8_t Char);   // a to z
bool isCharUpper(uint8_t Char);   // A to Z
bool isCharNumber(uint8_t Char);  // 0 to 9
bool isCharSpecial(uint8_t Char); // printable ASCII punctuation except the backtick
bool isCharSimilar(uint8_t Char); // l I 1 0 O o

// True when Char is none of the last RepeatWindow characters of Password (all of it when it is
// shorter).
bool Check_Partial(std::string_view Password, uint8_t Char);

// What the class boxes ask for.
struct TClasses {
    bool Lower = true;
    bool Upper = true;
    bool Numbers = true;
    bool Special = true;
    bool Similar = false; // look-alike characters allowed
};

inline bool AnyClass(const TClasses &Classes) {
    return Classes.Lower || Classes.Upper || Classes.Numbers || Classes.Special;
}

// Where each seeding step takes its counter reading and its random bytes from.
struct TSeedSources {
    std::function<int64_t()> Counter;
    // Fills the span; false when the source failed.
    std::function<bool(std::span<uint8_t>)> Entropy;
};

// Loads the standard table into RandomBuffer, then six times: SeedText = the printed form of the
// buffer's first 512 bytes, the counter's decimal reading (kept in PerfCounter) and 32 random
// bytes as hex; the buffer is rebuilt from SeedText over itself. False when the random source
// failed; the buffer is then back to the standard table and SeedText empty.
bool SeedRandomBuffer(std::span<uint8_t, RandomBufferSize> RandomBuffer, std::string &SeedText,
                      int64_t &PerfCounter, const TSeedSources &Sources);

// One try: Count characters drawn from RandomBuffer (advanced in place) into Password. True when
// every asked class occurs. With no class asked nothing can be drawn: Password stays empty and
// the result is false.
bool Generate_Password(std::span<uint8_t, RandomBufferSize> RandomBuffer, const TClasses &Classes,
                       int32_t Count, std::string &Password);

} // namespace password_gen
