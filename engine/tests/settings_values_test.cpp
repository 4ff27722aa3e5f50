/*
 * Tests the bridge between the TTervunData record and SettingsValues. read_settings copies the
 * texts and the matrix out of a record and brings the four numbers into range.
 * SettingsTextStore::write puts values back into a record, pointing it at texts the store keeps
 * alive. load_matrix_file accepts only files of exactly 1024 bytes. record_with builds the full
 * record most cases start from; the range table starts from zeroed records with null texts
 * instead.
 */
#include "settings_values.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace tervun_engine {
namespace {

using testing::TempDir;
using testing::write_file;

// Sets every field read_settings takes to an in-range value. The matrix gets the pattern i*7 cut
// to a byte (index 40 gives 280 mod 256 = 24), so a shifted or partial copy fails the memcmp. The
// record only borrows the text pointers; the literals passed in must outlive it.
TTervunData record_with(const char *p1, const char *p2, const char16_t *name) {
    TTervunData d{};
    d.Passphrase1 = p1;
    d.Passphrase2 = p2;
    d.MatrixName = name;
    d.CipherRounds = 3;
    d.MatrixSize = 512;
    d.UseMMX = 1;
    d.EngineParam2 = 7;
    for (std::size_t i = 0; i < kMatrixBytes; ++i)
        d.Matrix[i] = static_cast<uint8_t>(i * 7);
    return d;
}

TEST(SettingsValues, ReadTakesTheRecordAndBringsValuesIntoRange) {
    TTervunData d = record_with("eins", "\xff\x01", u"Meine Matrix");
    SettingsValues v = read_settings(d);
    EXPECT_EQ(v.passphrase1, "eins");
    EXPECT_EQ(v.passphrase2, "\xff\x01");
    EXPECT_EQ(v.matrix_name, u"Meine Matrix");
    EXPECT_EQ(v.cipher_rounds, 3);
    EXPECT_EQ(v.matrix_size, 512);
    EXPECT_EQ(v.use_mmx, 1);
    EXPECT_EQ(v.strength, 7);
    EXPECT_EQ(0, std::memcmp(v.matrix.data(), d.Matrix, kMatrixBytes));

    struct Case {
        int32_t rounds, size, mmx, strength;
        int32_t want_rounds, want_size, want_mmx, want_strength;
    };
    // Each row is four inputs followed by four expected outputs. By the rows, rounds below 1
    // become 1 and large ones kCipherRoundsMax. A size not accepted (0, 100, INT_MIN) becomes 128,
    // while 1024 stays. Any nonzero mmx becomes 1. Strength is held to 1..9: -1 gives 1 and 99
    // gives 9.
    const Case cases[] = {
        {0, 0, 0, 0, 1, 128, 0, 1},
        {-5, 100, 5, -1, 1, 128, 1, 1},
        {1000, 1024, -1, 99, kCipherRoundsMax, 1024, 1, 9},
        {INT_MAX, INT_MIN, 0, INT_MAX, kCipherRoundsMax, 128, 0, 9},
    };
    for (const Case &c : cases) {
        TTervunData z{}; // null texts, as the message frame hands them
        z.CipherRounds = c.rounds;
        z.MatrixSize = c.size;
        z.UseMMX = c.mmx;
        z.EngineParam2 = c.strength;
        SettingsValues r = read_settings(z);
        // Null text pointers must read as empty strings, not be dereferenced.
        EXPECT_TRUE(r.passphrase1.empty() && r.passphrase2.empty() && r.matrix_name.empty());
        EXPECT_EQ(r.cipher_rounds, c.want_rounds);
        EXPECT_EQ(r.matrix_size, c.want_size);
        EXPECT_EQ(r.use_mmx, c.want_mmx);
        EXPECT_EQ(r.strength, c.want_strength);
    }
}

// write copies each text into storage owned by the store. The record's pointers therefore stay
// valid after the SettingsValues they came from is destroyed, and one store can serve several
// records.
TEST(SettingsValues, WrittenTextsBelongToTheEngineAndOutliveTheirSource) {
    SettingsTextStore store;
    TTervunData a = record_with("a1", "a2", u"A");
    TTervunData b = record_with("b1", "b2", u"B");
    {
        SettingsValues va = read_settings(a);
        va.passphrase1 = "neu eins";
        va.matrix_name = u"Neue Matrix";
        va.cipher_rounds = 9;
        store.write(va, a);
        store.write(read_settings(b), b);
    } // the values are gone; the texts must not be
    EXPECT_STREQ(a.Passphrase1, "neu eins");
    EXPECT_STREQ(a.Passphrase2, "a2");
    EXPECT_EQ(std::u16string(a.MatrixName), u"Neue Matrix");
    EXPECT_EQ(a.CipherRounds, 9);

    // Writing a record again from its own store texts, and writing another, keeps b intact.
    store.write(read_settings(a), a);
    // Rewriting a from values read out of the store's own texts must still leave the same text,
    // and b's texts, written earlier through the same store, must not be disturbed.
    EXPECT_STREQ(a.Passphrase1, "neu eins");
    EXPECT_STREQ(b.Passphrase1, "b1");
    EXPECT_EQ(std::u16string(b.MatrixName), u"B");
}

// Only the settings fields may change. SourceFile is compared as a pointer, so write must not
// replace or copy it either.
TEST(SettingsValues, WriteLeavesTheOtherFieldsAlone) {
    SettingsTextStore store;
    TTervunData d = record_with("x", "y", u"z");
    const char16_t *source = u"/src";
    d.SourceFile = source;
    d.TargetFile = nullptr;
    d.EngineParam1 = 42;
    d.Reserved[0] = 0xEE;
    store.write(read_settings(d), d);
    EXPECT_EQ(d.SourceFile, source);
    EXPECT_EQ(d.TargetFile, nullptr);
    EXPECT_EQ(d.EngineParam1, 42);
    EXPECT_EQ(d.Reserved[0], 0xEE);
}

// A file one byte short, one byte long, or missing must each give an empty result and set error.
TEST(SettingsValues, MatrixFilesHoldExactly1024Bytes) {
    TempDir dir;
    write_file(dir.path("good"), std::string(1024, '\x11'));
    write_file(dir.path("short"), std::string(1023, '\x11'));
    write_file(dir.path("long"), std::string(1025, '\x11'));
    std::string error;
    auto good = load_matrix_file(dir.path("good"), error);
    ASSERT_TRUE(good);
    EXPECT_EQ((*good)[1023], 0x11);
    for (const char *bad : {"short", "long", "missing"}) {
        error.clear();
        EXPECT_FALSE(load_matrix_file(dir.path(bad), error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    // The all-0x11 file must not fingerprint the same as the standard matrix.
    EXPECT_NE(matrix_fingerprint(*good), matrix_fingerprint(kStandardMatrix));
}

} // namespace
} // namespace tervun_engine
