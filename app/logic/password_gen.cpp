/*
 * Decides which bytes count as lower case, upper case, digits, punctuation or look-alikes, seeds a
 * caller-owned random buffer and draws password characters from it. SeedRandomBuffer must run
 * first: it loads the standard table and rebuilds the buffer six times from a text that joins the
 * buffer's printed digest, a counter reading and random bytes. Each Generate_Password call then
 * advances that same buffer in place and reads it byte by byte, so the buffer's state carries from
 * one try to the next.
 */
#include "logic/password_gen.h"

#include "logic/secure_wipe.h"
#include "trvcore.h"

#include <algorithm>
#include <array>
#include <string>

namespace password_gen {

bool isCharLower(uint8_t Char) {
    return Char >= 0x61 && Char <= 0x7A;
}

bool isCharUpper(uint8_t Char) {
    return Char >= 0x41 && Char <= 0x5A;
}

bool isCharNumber(uint8_t Char) {
    return Char >= 0x30 && Char <= 0x39;
}

// The four ranges are the printable ASCII bytes that are not letters or digits, leaving out 0x60;
// for example '@' (0x40) counts and '`' (0x60) does not.
bool isCharSpecial(uint8_t Char) {
    return (Char >= 0x21 && Char <= 0x2F) || (Char >= 0x3A && Char <= 0x40) ||
           (Char >= 0x5B && Char <= 0x5F) || (Char >= 0x7B && Char <= 0x7E);
}

bool isCharSimilar(uint8_t Char) {
    switch (Char) {
    case 'l':
    case 'I':
    case '1':
    case '0':
    case 'O':
    case 'o':
        return true;
    default:
        return false;
    }
}

// With RepeatWindow 4 and Password "abcdef" only "cdef" is searched, so 'a' passes and 'd' fails.
bool Check_Partial(std::string_view Password, uint8_t Char) {
    const std::size_t Window = static_cast<std::size_t>(RepeatWindow);
    const std::string_view Tail =
        Password.size() > Window ? Password.substr(Password.size() - Window) : Password;
    return Tail.find(static_cast<char>(Char)) == std::string_view::npos;
}

namespace {

void AppendHex(std::string &Text, std::span<const uint8_t> Bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    for (const uint8_t Byte : Bytes) {
        Text += Digits[Byte >> 4];
        Text += Digits[Byte & 0x0F];
    }
}

} // namespace

bool SeedRandomBuffer(std::span<uint8_t, RandomBufferSize> RandomBuffer, std::string &SeedText,
                      int64_t &PerfCounter, const TSeedSources &Sources) {
    InitSTDBuf(RandomBuffer.data());
    std::array<uint8_t, EntropyBytes> Entropy{};
    // Each step hashes a text that holds the previous step's digest, so every step builds on all
    // the counter readings and random bytes before it.
    for (int Step = 0; Step < 6; ++Step) {
        SeedText = PrintDigestA(RandomBuffer.data(), 512);
        PerfCounter = Sources.Counter();
        SeedText += std::to_string(PerfCounter);
        // The counter alone is guessable from the moment of the click.
        if (!Sources.Entropy(Entropy)) {
            // Resetting and wiping here leaves no partly seeded buffer and no seed material behind
            // a failure.
            InitSTDBuf(RandomBuffer.data());
            secure_wipe::Wipe(SeedText);
            secure_wipe::Wipe(Entropy);
            return false;
        }
        AppendHex(SeedText, Entropy);
        CreateCodeMatrixA(SeedText.c_str(), RandomBuffer.data(), RandomBuffer.data(),
                          RandomBufferSize);
    }
    secure_wipe::Wipe(Entropy);
    return true;
}

bool Generate_Password(std::span<uint8_t, RandomBufferSize> RandomBuffer, const TClasses &Classes,
                       int32_t Count, std::string &Password) {
    // A failed try's characters go before the next try takes the buffer.
    secure_wipe::Wipe(Password);
    // Room for the whole password up front: a growing text would leave copies behind.
    Password.reserve(std::size_t(std::max<int32_t>(Count, 0)));
    if (!AnyClass(Classes))
        return false;
    bool UsedLower = false;
    bool UsedUpper = false;
    bool UsedNumber = false;
    bool UsedSpecial = false;
    int32_t Taken = 0;

    // Advancing before the first read means a retry reads fresh bytes, not the ones the previous
    // try left.
    ChangeCodeMatrix(RandomBuffer.data(), RandomBuffer.data(), RandomBufferSize);
    std::size_t Position = 0;
    while (Taken < Count) {
        const uint8_t Char = RandomBuffer[Position];
        // A byte outside every asked class, a disallowed look-alike or a repeat still uses up a
        // position; the loop runs until Count characters are taken.
        if (Classes.Similar || !isCharSimilar(Char)) {
            bool *Mark = nullptr;
            if (Classes.Lower && isCharLower(Char) && Check_Partial(Password, Char))
                Mark = &UsedLower;
            else if (Classes.Upper && isCharUpper(Char) && Check_Partial(Password, Char))
                Mark = &UsedUpper;
            else if (Classes.Numbers && isCharNumber(Char) && Check_Partial(Password, Char))
                Mark = &UsedNumber;
            else if (Classes.Special && isCharSpecial(Char) && Check_Partial(Password, Char))
                Mark = &UsedSpecial;
            if (Mark != nullptr) {
                Password += static_cast<char>(Char);
                *Mark = true;
                ++Taken;
            }
        }
        // At the last byte the buffer is rewritten in place and reading starts over at position 0.
        if (Position == RandomBuffer.size() - 1) {
            ChangeCodeMatrix(RandomBuffer.data(), RandomBuffer.data(), RandomBufferSize);
            Position = 0;
        } else {
            ++Position;
        }
    }

    // False when an asked class never occurred; for example Count 3 with all four classes asked
    // can never give true.
    return !(Classes.Lower && !UsedLower) && !(Classes.Upper && !UsedUpper) &&
           !(Classes.Numbers && !UsedNumber) && !(Classes.Special && !UsedSpecial);
}

} // namespace password_gen
