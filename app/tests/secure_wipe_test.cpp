// Secrets are overwritten where the program lets go of them: the wipe helper over a text's
// whole buffer, and the engine record's assignments and defaults.
#include "logic/secure_wipe.h"
#include "modules/tervun_dll.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <string>

namespace {

// The characters of Text's buffer past its current size, up to its capacity.
bool TailIsZero(const std::string &Text, std::size_t Capacity) {
    const char *Bytes = Text.data();
    return std::all_of(Bytes + Text.size(), Bytes + Capacity, [](char C) { return C == 0; });
}

const std::string LongSecret = "ein recht langes Kennwort, das nicht im Speicher bleibt";

TEST(SecureWipe, TextsLoseEveryCharacterOfTheirBuffer) {
    std::string Text = LongSecret;
    Text.resize(5); // the rest still lies in the buffer
    const char *Buffer = Text.data();
    const std::size_t Capacity = Text.capacity();
    secure_wipe::Wipe(Text);
    EXPECT_TRUE(Text.empty());
    ASSERT_EQ(Text.data(), Buffer);
    EXPECT_TRUE(TailIsZero(Text, Capacity));

    std::u16string Wide = u"Kennwort mit über sechzehn Zeichen";
    const char16_t *WideBuffer = Wide.data();
    const std::size_t WideCapacity = Wide.capacity();
    secure_wipe::Wipe(Wide);
    ASSERT_EQ(Wide.data(), WideBuffer);
    EXPECT_TRUE(
        std::all_of(WideBuffer, WideBuffer + WideCapacity, [](char16_t C) { return C == 0; }));

    QString Own = QString::fromStdString(LongSecret);
    const QString Shared = Own; // still in use elsewhere: only released here
    secure_wipe::Wipe(Own);
    EXPECT_TRUE(Own.isEmpty());
    EXPECT_EQ(Shared.toStdString(), LongSecret);
    QString Alone = QString::fromStdString(LongSecret);
    const QChar *Characters = Alone.constData();
    const qsizetype Size = Alone.size();
    secure_wipe::Wipe(Alone);
    EXPECT_TRUE(Alone.isEmpty());
    ASSERT_EQ(Alone.constData(), Characters); // cleared in place, the buffer kept
    EXPECT_TRUE(std::all_of(Characters, Characters + Size, [](QChar C) { return C.isNull(); }));

    unsigned char Matrix[64];
    std::fill(std::begin(Matrix), std::end(Matrix), 0xA5);
    secure_wipe::Wipe(Matrix);
    EXPECT_TRUE(
        std::all_of(std::begin(Matrix), std::end(Matrix), [](unsigned char B) { return B == 0; }));
}

TEST(SecureWipe, ReplaceTakesTheNewTextFirst) {
    std::string Secret = LongSecret;
    secure_wipe::Replace(Secret, std::string_view(Secret).substr(4, 6));
    EXPECT_EQ(Secret, "recht ");
    secure_wipe::Replace(Secret, {});
    EXPECT_TRUE(Secret.empty());
}

TEST(SecureWipe, EngineRecordWipesWhatAnAssignmentReplaces) {
    tervun_dll::TTervunDataPAS Record;
    Record.Passphrase1 = LongSecret;
    Record.Passphrase2 = LongSecret + " zwei";
    Record.Matrix.fill(0x5A);
    const char *Buffer1 = Record.Passphrase1.data();
    const std::size_t Capacity1 = Record.Passphrase1.capacity();
    const char *Buffer2 = Record.Passphrase2.data();
    const std::size_t Capacity2 = Record.Passphrase2.capacity();

    tervun_dll::TTervunDataPAS Shorter;
    Shorter.Passphrase1 = "kurz";
    Shorter.Passphrase2 = "auch";
    Shorter.Matrix.fill(7);
    Shorter.CipherRounds = 3;
    Shorter.SourceFile = u"/daten/a.txt";
    Record = Shorter;

    EXPECT_EQ(Record.Passphrase1, "kurz");
    EXPECT_EQ(Record.Passphrase2, "auch");
    EXPECT_EQ(Record.Matrix, Shorter.Matrix);
    EXPECT_EQ(Record.CipherRounds, 3);
    EXPECT_EQ(Record.SourceFile, u"/daten/a.txt");
    // The long texts' buffers were reused; nothing of them is left behind the short ones.
    ASSERT_EQ(Record.Passphrase1.data(), Buffer1);
    ASSERT_EQ(Record.Passphrase2.data(), Buffer2);
    EXPECT_TRUE(TailIsZero(Record.Passphrase1, Capacity1));
    EXPECT_TRUE(TailIsZero(Record.Passphrase2, Capacity2));

    Record = Record; // assigning itself keeps everything
    EXPECT_EQ(Record.Passphrase1, "kurz");

    // The defaults empty the passphrases by wiping them.
    Record.Passphrase1 = LongSecret;
    const char *Buffer = Record.Passphrase1.data();
    const std::size_t Capacity = Record.Passphrase1.capacity();
    tervun_dll::SetEngineDefaults(Record);
    EXPECT_TRUE(Record.Passphrase1.empty());
    ASSERT_EQ(Record.Passphrase1.data(), Buffer);
    EXPECT_TRUE(TailIsZero(Record.Passphrase1, Capacity));
}

} // namespace
