// The password logic: the class tests, the repeat test, the seeding with the system's random
// bytes, and the properties of the passwords drawn.
#include "logic/password_gen.h"

#include "trvcore.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace password_gen;

namespace {

using Buffer = std::array<uint8_t, RandomBufferSize>;

constexpr std::string_view Lower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view Upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view Digits = "0123456789";
constexpr std::string_view Specials = "!\"#$%&'()*+,-./:;<=>?@[\\]^_{|}~";
constexpr std::string_view Similar = "lI10Oo";

bool In(std::string_view Set, char Char) {
    return Set.find(Char) != std::string_view::npos;
}

// Counter readings 1, 2, 3 ... and random bytes from a small generator seeded with Seed.
struct FakeSources {
    explicit FakeSources(uint64_t Seed) : State(Seed * 0x9E3779B97F4A7C15ull + 1) {}

    TSeedSources sources() {
        return {[this] { return ++Readings; },
                [this](std::span<uint8_t> Bytes) {
                    for (uint8_t &Byte : Bytes) {
                        State ^= State << 13;
                        State ^= State >> 7;
                        State ^= State << 17;
                        Byte = uint8_t(State >> 32);
                    }
                    return true;
                }};
    }

    int64_t Readings = 0;
    uint64_t State;
};

Buffer Seeded(uint64_t Seed) {
    Buffer RandomBuffer{};
    std::string SeedText;
    int64_t PerfCounter = 0;
    FakeSources Fake(Seed);
    EXPECT_TRUE(SeedRandomBuffer(RandomBuffer, SeedText, PerfCounter, Fake.sources()));
    return RandomBuffer;
}

std::string Hex(std::span<const uint8_t> Bytes) {
    std::string Text;
    char Pair[3];
    for (uint8_t Byte : Bytes) {
        std::snprintf(Pair, sizeof Pair, "%02x", Byte);
        Text += Pair;
    }
    return Text;
}

std::string Sha256(std::span<const uint8_t> Bytes) {
    std::array<uint8_t, crypto_hash_sha256_BYTES> Digest{};
    crypto_hash_sha256(Digest.data(), Bytes.data(), Bytes.size());
    return Hex(Digest);
}

std::string Sha256(std::string_view Text) {
    return Sha256({reinterpret_cast<const uint8_t *>(Text.data()), Text.size()});
}

} // namespace

TEST(PasswordClasses, EveryByteFallsInTheClassesOfTheTable) {
    for (int Value = 0; Value < 256; ++Value) {
        const auto Byte = uint8_t(Value);
        const char Char = char(Byte);
        const bool Printable = Value < 0x80;
        SCOPED_TRACE(Value);
        EXPECT_EQ(isCharLower(Byte), Printable && In(Lower, Char));
        EXPECT_EQ(isCharUpper(Byte), Printable && In(Upper, Char));
        EXPECT_EQ(isCharNumber(Byte), Printable && In(Digits, Char));
        EXPECT_EQ(isCharSpecial(Byte), Printable && In(Specials, Char));
        EXPECT_EQ(isCharSimilar(Byte), Printable && In(Similar, Char));
        // The four classes never overlap.
        EXPECT_LE(int(isCharLower(Byte)) + isCharUpper(Byte) + isCharNumber(Byte) +
                      isCharSpecial(Byte),
                  1);
    }
    EXPECT_EQ(Specials.size(), 31u);
    for (const uint8_t Never : {uint8_t('`'), uint8_t(' '), uint8_t(0x7F), uint8_t(0x80)})
        EXPECT_FALSE(isCharSpecial(Never) || isCharLower(Never) || isCharUpper(Never) ||
                     isCharNumber(Never));
}

TEST(PasswordClasses, CheckPartialLooksAtTheLastFourCharacters) {
    struct Case {
        std::string_view Password;
        char Char;
        bool Expected;
    };
    const Case Cases[] = {
        {"", 'a', true},        {"a", 'a', false},     {"abcd", 'a', false},
        {"abcde", 'a', true},   {"abcde", 'b', false}, {"abcde", 'e', false},
        {"xxxxxq", 'q', false}, {"qxxxxx", 'q', true}, {"abc", 'z', true},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(Check_Partial(C.Password, uint8_t(C.Char)), C.Expected)
            << "\"" << C.Password << "\" + " << C.Char;
}

// Known answers, recorded when the seeding matched its six steps written out one by one: the
// printed form of the buffer's first 512 bytes, the counter's decimal reading and the random
// bytes as hex, the buffer rebuilt over itself.
TEST(PasswordSeeding, SixStepsGiveTheKnownBufferAndSeedText) {
    Buffer RandomBuffer{};
    std::string SeedText;
    int64_t PerfCounter = 0;
    FakeSources Fake(7);
    ASSERT_TRUE(SeedRandomBuffer(RandomBuffer, SeedText, PerfCounter, Fake.sources()));
    EXPECT_EQ(Fake.Readings, 6);
    EXPECT_EQ(PerfCounter, 6);
    EXPECT_EQ(Sha256(RandomBuffer),
              "e1cb9eaf4e8c77e0a4fa6094fab177d97d247fba3526027b78faa12c5d577d73");
    EXPECT_EQ(Sha256(SeedText), "e4e87a7eb52e8b7c9723b4e7a25af7982768e67a4cee2947413464bc4777f5b0");
    // The last step's text ends with the sixth reading and the sixth 32 random bytes.
    FakeSources Again(7);
    const TSeedSources Sources = Again.sources();
    std::array<uint8_t, EntropyBytes> Bytes{};
    for (int Step = 0; Step < 6; ++Step)
        ASSERT_TRUE(Sources.Entropy(Bytes));
    EXPECT_TRUE(SeedText.ends_with("6" + Hex(Bytes))) << SeedText;
}

// The counter alone is predictable: with the same readings the random bytes must still make
// each click's buffer its own.
TEST(PasswordSeeding, SameCounterReadingsDifferentRandomBytesDifferentBuffers) {
    std::set<Buffer> Buffers;
    for (uint64_t Seed = 1; Seed <= 20; ++Seed)
        Buffers.insert(Seeded(Seed));
    EXPECT_EQ(Buffers.size(), 20u);
}

TEST(PasswordSeeding, FailingRandomSourceLeavesNoSeed) {
    Buffer RandomBuffer{};
    std::string SeedText = "old";
    int64_t PerfCounter = 0;
    int Calls = 0;
    const TSeedSources Failing{[] { return int64_t(42); },
                               [&Calls](std::span<uint8_t>) { return ++Calls < 3; }};
    EXPECT_FALSE(SeedRandomBuffer(RandomBuffer, SeedText, PerfCounter, Failing));
    EXPECT_TRUE(SeedText.empty());
    Buffer Standard{};
    InitSTDBuf(Standard.data());
    EXPECT_EQ(RandomBuffer, Standard);
}

namespace {

struct Combination {
    TClasses Classes;
    int32_t Count;
};

std::string AllowedSet(const TClasses &Classes) {
    std::string Set;
    for (const auto &[On, Chars] :
         {std::pair{Classes.Lower, Lower}, std::pair{Classes.Upper, Upper},
          std::pair{Classes.Numbers, Digits}, std::pair{Classes.Special, Specials}})
        if (On)
            for (char Char : Chars)
                if (Classes.Similar || !In(Similar, Char))
                    Set += Char;
    return Set;
}

} // namespace

// Every class combination, with and without look-alikes, at the shortest, a middle and the
// longest length: many tries each, checked against the rules a password must keep.
TEST(PasswordDraw, EveryTryKeepsTheRules) {
    std::vector<Combination> Combinations;
    for (int Mask = 1; Mask < 16; ++Mask)
        for (bool Similar : {false, true})
            for (int32_t Count : {4, 13, 1024})
                Combinations.push_back(
                    {{bool(Mask & 1), bool(Mask & 2), bool(Mask & 4), bool(Mask & 8), Similar},
                     Count});

    for (std::size_t Index = 0; Index < Combinations.size(); ++Index) {
        const auto &[Classes, Count] = Combinations[Index];
        SCOPED_TRACE(testing::Message() << "combination " << Index);
        const std::string Allowed = AllowedSet(Classes);
        Buffer RandomBuffer = Seeded(Index + 1);
        const int Tries = Count == 1024 ? 3 : 200;
        int Successes = 0;
        for (int Try = 0; Try < Tries; ++Try) {
            std::string Password = "left over";
            const bool Complete = Generate_Password(RandomBuffer, Classes, Count, Password);
            ASSERT_EQ(Password.size(), std::size_t(Count));
            for (std::size_t K = 0; K < Password.size(); ++K) {
                ASSERT_TRUE(In(Allowed, Password[K])) << int(uint8_t(Password[K]));
                // No character twice within five consecutive positions.
                for (std::size_t Back = 1; Back <= 4 && Back <= K; ++Back)
                    ASSERT_NE(Password[K], Password[K - Back]) << "at " << K;
            }
            const auto Has = [&Password](std::string_view Set) {
                return Password.find_first_of(Set) != std::string::npos;
            };
            const bool Expected =
                (!Classes.Lower || Has(Lower)) && (!Classes.Upper || Has(Upper)) &&
                (!Classes.Numbers || Has(Digits)) && (!Classes.Special || Has(Specials));
            ASSERT_EQ(Complete, Expected) << Password;
            Successes += Complete;
        }
        EXPECT_GT(Successes, 0);
    }
}

TEST(PasswordDraw, LengthFourWithAllClassesHoldsOneOfEach) {
    Buffer RandomBuffer = Seeded(99);
    int Checked = 0;
    for (int Try = 0; Try < 2000 && Checked < 50; ++Try) {
        std::string Password;
        if (!Generate_Password(RandomBuffer, TClasses{}, 4, Password))
            continue;
        ++Checked;
        int Classes[4] = {};
        for (char Char : Password) {
            Classes[0] += In(Lower, Char);
            Classes[1] += In(Upper, Char);
            Classes[2] += In(Digits, Char);
            Classes[3] += In(Specials, Char);
        }
        EXPECT_EQ(std::set<char>(Password.begin(), Password.end()).size(), 4u) << Password;
        for (int Count : Classes)
            EXPECT_EQ(Count, 1) << Password;
    }
    EXPECT_EQ(Checked, 50);
}

TEST(PasswordDraw, LookAlikesOnlyWhenAllowed) {
    const TClasses Without{};
    TClasses With{};
    With.Similar = true;
    std::set<char> SeenWithout;
    std::set<char> SeenWith;
    Buffer RandomBuffer = Seeded(5);
    for (int Try = 0; Try < 8; ++Try) {
        std::string Password;
        Generate_Password(RandomBuffer, Without, 1024, Password);
        SeenWithout.insert(Password.begin(), Password.end());
        Generate_Password(RandomBuffer, With, 1024, Password);
        SeenWith.insert(Password.begin(), Password.end());
    }
    for (char Char : Similar) {
        EXPECT_EQ(SeenWithout.count(Char), 0u) << Char;
        EXPECT_EQ(SeenWith.count(Char), 1u) << Char;
    }
    // The lower-case i looks alike too, but is never left out.
    EXPECT_EQ(SeenWithout.count('i'), 1u);
    // Digits without look-alikes are 2 to 9.
    TClasses DigitsOnly{false, false, true, false, false};
    std::string Password;
    Generate_Password(RandomBuffer, DigitsOnly, 1024, Password);
    EXPECT_EQ(std::set<char>(Password.begin(), Password.end()),
              (std::set<char>{'2', '3', '4', '5', '6', '7', '8', '9'}));
}

// Known answers from the standard table, recorded when the draw matched its definition written
// out (a change step, then the buffer's bytes from 0, a further change step after byte 1023,
// each byte taken or dropped by the first class that accepts it). Specials only make the draw
// go round the buffer several times.
TEST(PasswordDraw, KnownPasswordsFromTheStandardTable) {
    Buffer RandomBuffer{};
    InitSTDBuf(RandomBuffer.data());
    std::string Password;
    EXPECT_TRUE(Generate_Password(RandomBuffer, TClasses{}, 16, Password));
    EXPECT_EQ(Password, "x5(Zc3$r5KBEu:3-");
    EXPECT_EQ(Sha256(RandomBuffer),
              "a5f4a6e9af40571408f932cb44bf0cbeee6861f4179636251045e68cea945b2f");

    InitSTDBuf(RandomBuffer.data());
    EXPECT_TRUE(Generate_Password(RandomBuffer, TClasses{false, false, false, true, false}, 1024,
                                  Password));
    EXPECT_EQ(Sha256(Password), "b572a226b88f99bd2ca8f62e1134a9284c6816c8d5fbe470fb5537070fe16f6b");
    EXPECT_EQ(Sha256(RandomBuffer),
              "ab731bd56e0b604177ce1863397176a1bf374767558dde9e84c2160ad6201d0b");
}

TEST(PasswordDraw, NoClassDrawsNothing) {
    Buffer RandomBuffer = Seeded(3);
    const Buffer Before = RandomBuffer;
    std::string Password = "x";
    EXPECT_FALSE(
        Generate_Password(RandomBuffer, TClasses{false, false, false, false, true}, 8, Password));
    EXPECT_TRUE(Password.empty());
    EXPECT_EQ(RandomBuffer, Before);
}
