// The kept language texts, the one-argument format and the causes of file errors.
#include "logic/lang_texts.h"
#include "platform/dynamic_library.h"
#include "platform/file_store.h"
#include "tervun_data.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using namespace lang_texts;

// The default locale as the applied language module sets it; the system's again afterwards.
class DefaultLocale : public ::testing::Test {
protected:
    void TearDown() override {
        QLocale::setDefault(QLocale::system());
        ClearLangMessages();
    }
};

// No box is blank before a module was applied: each message has the built-in text of the
// default locale's language, German or English; a module's texts replace it, empty ones too.
TEST_F(DefaultLocale, MessagesAreBuiltInUntilAModuleIsApplied) {
    ClearLangMessages();
    const struct {
        QLocale Locale;
        std::u16string_view Message501; // the start of the empty-memo box
        std::u16string_view Missing;
    } Languages[] = {
        {QLocale(QLocale::German, QLocale::Switzerland), u"Es ist kein Text vorhanden.",
         u"Die Sprachdatei wurde nicht gefunden. Bitte installieren Sie das Programm neu."},
        {QLocale(QLocale::French), u"There is no text.",
         u"The language file was not found. Please reinstall the program."},
    };
    std::vector<std::u16string> Seen;
    for (const auto &L : Languages) {
        QLocale::setDefault(L.Locale);
        SCOPED_TRACE(L.Locale.name().toStdString());
        EXPECT_TRUE(LangMessage(501).starts_with(L.Message501));
        EXPECT_EQ(ProgramTextW(LanguageFileMissing), L.Missing);
        for (int32_t Id = 500; Id <= 513; ++Id) {
            EXPECT_FALSE(LangMessage(Id).empty()) << Id;
            Seen.push_back(LangMessage(Id));
        }
        EXPECT_FALSE(LangMessage(1525).empty());
        EXPECT_EQ(BuiltInProgramText(LanguageTag), u"");
        // Not shown in a box: empty until a module gives them.
        EXPECT_EQ(LangMessageA(403), "");
        EXPECT_EQ(LangMessageA(404), "");
    }
    // Each language's own words.
    for (std::size_t i = 0; i < Seen.size() / 2; ++i)
        EXPECT_NE(Seen[i], Seen[i + Seen.size() / 2]) << 500 + i;

    SetLangMessage(501, u"");
    EXPECT_EQ(LangMessage(501), u"");
    EXPECT_EQ(LangMessage(101), u"");
}

TEST(LangTexts, OnlyTheKeptIdsAreStored) {
    ClearLangMessages();
    SetLangMessage(509, u"Jetzt aktualisieren?");
    SetLangMessage(101, u"a caption, not a kept text");
    SetLangMessageA(404, "Aktuelle Datei:");
    SetLangMessageA(500, "wrong form");
    EXPECT_EQ(LangMessage(509), u"Jetzt aktualisieren?");
    EXPECT_EQ(LangMessage(101), u"");
    EXPECT_EQ(LangMessageA(404), "Aktuelle Datei:");
    EXPECT_EQ(LangMessageA(500), "");
    ClearLangMessages();
    // The built-in text again.
    EXPECT_NE(LangMessage(509), u"Jetzt aktualisieren?");
    EXPECT_FALSE(LangMessage(509).empty());
}

TEST(LangTexts, FormatWithOneTextArgument) {
    struct Case {
        std::u16string_view Pattern;
        std::u16string_view Expected;
    };
    const Case Cases[] = {
        {u"Version %s benötigt", u"Version 6.4.2 benötigt"},
        {u"", u""},
        {u"kein Platzhalter", u"kein Platzhalter"},
        {u"100%% von %s", u"100% von 6.4.2"},
        {u"%s und %s", u"6.4.2 und 6.4.2"},
        {u"%d bleibt, am Ende %", u"%d bleibt, am Ende %"},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(FormatLangText(C.Pattern, u"6.4.2"), C.Expected);
    EXPECT_EQ(FormatLangText(std::string_view("%s Durchgänge"), "35"), "35 Durchgänge");
}

using FileErrors = DefaultLocale;

TEST_F(FileErrors, SpeakTheDefaultLocalesLanguage) {
    static_assert(EDOM == 33, "the number Linux gives it");
    struct Case {
        int Code;
        std::u16string_view German;
        std::u16string_view English;
    };
    const Case Cases[] = {
        {EACCES, u"Keine Berechtigung", u"Permission denied"},
        {EPERM, u"Keine Berechtigung", u"Permission denied"},
        {ENOSPC, u"Kein Speicherplatz mehr auf dem Datenträger", u"No space left on the drive"},
        {ENOENT, u"Die Datei oder der Ordner ist nicht vorhanden", u"No such file or folder"},
        {platform::NotARegularFile,
         u"Keine gewöhnliche Datei (ein Ordner, ein Gerät oder eine andere Sonderdatei)",
         u"Not a regular file (a folder, a device or another special file)"},
        {EDOM, u"Systemfehler 33", u"System error 33"},
        {-7, u"Systemfehler -7", u"System error -7"},
    };
    // Any German is German; every other language gets English.
    const struct {
        QLocale Locale;
        bool German;
    } Locales[] = {
        {QLocale(QLocale::German, QLocale::Germany), true},
        {QLocale(QLocale::German, QLocale::Austria), true},
        {QLocale(QLocale::English, QLocale::UnitedStates), false},
        {QLocale(QLocale::French, QLocale::France), false},
    };
    for (const auto &L : Locales) {
        QLocale::setDefault(L.Locale);
        SCOPED_TRACE(L.Locale.name().toStdString());
        EXPECT_EQ(DefaultLocaleIsGerman(), L.German);
        for (const Case &C : Cases)
            EXPECT_EQ(FileErrorText(C.Code), L.German ? C.German : C.English) << C.Code;
    }
}

// Every cause that opening, reading, writing, syncing, closing and renaming a file can give on
// Linux (the calls' manual pages, and what network, FUSE, encrypted and damaged file systems
// add), and the program's own for a name that holds no regular file.
TEST_F(FileErrors, EveryCauseAFileOfTheProgramMeetsHasWordsInBothLanguages) {
    for (int Code : {EACCES,       EPERM,  EROFS,     ENOSPC,      EDQUOT,
                     EFBIG,        ENOENT, ENOTDIR,   EISDIR,      ELOOP,
                     ENAMETOOLONG, EIO,    EBUSY,     ETXTBSY,     EMFILE,
                     ENFILE,       ENOMEM, ENXIO,     ENODEV,      EOPNOTSUPP,
                     ENOTSUP,      EINTR,  EAGAIN,    EWOULDBLOCK, ESTALE,
                     EOVERFLOW,    EEXIST, EINVAL,    EFAULT,      EBADF,
                     EXDEV,        EMLINK, ENOTEMPTY, EPIPE,       EDESTADDRREQ,
                     ENOTCONN,     ENOKEY, EUCLEAN,   EBADMSG,     platform::NotARegularFile}) {
        QLocale::setDefault(QLocale(QLocale::German));
        const std::u16string German = FileErrorText(Code);
        QLocale::setDefault(QLocale(QLocale::English));
        const std::u16string English = FileErrorText(Code);
        EXPECT_FALSE(German.starts_with(u"Systemfehler")) << Code;
        EXPECT_FALSE(English.starts_with(u"System error")) << Code;
        EXPECT_NE(German, English) << Code;
    }
}

// The crypt engine's messages speak of the same system errors, and of the same two refusals, as
// the program's boxes do, in the same words: the tests' build of the engine, in both languages.
TEST_F(DefaultLocale, TheEngineWordsTheProgramsErrorsInTheProgramsWords) {
    platform::DynamicLibrary Engine;
    ASSERT_TRUE(Engine.open(TERVUN_ENGINE_MODULE));
    using TReason = const char16_t *(*)(int32_t);
    const auto Reason = reinterpret_cast<TReason>(Engine.symbol("TervunTestSystemErrorReason"));
    const auto Encode = reinterpret_cast<TTervunEncode>(Engine.symbol("TervunEncode"));
    const auto LastError =
        reinterpret_cast<TTervunLastErrorMSG>(Engine.symbol("TervunLastErrorMSG"));
    ASSERT_TRUE(Reason && Encode && LastError);

    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Plain = Dir.filePath("plain");
    QFile File(Plain);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly) && File.write("Inhalt") == 6);
    File.close();
    const std::u16string Source = Plain.toStdU16String();
    const std::u16string Target = Dir.filePath("plain.trv").toStdU16String();
    const auto Record = [&](const std::u16string &To, const char *Passphrase) {
        TTervunData Data{};
        Data.SourceFile = Source.c_str();
        Data.TargetFile = To.c_str();
        Data.Passphrase1 = Passphrase;
        Data.Passphrase2 = "";
        Data.MatrixName = u"";
        Data.CipherRounds = 1;
        Data.MatrixSize = 128;
        Data.EngineParam2 = 5;
        return Data;
    };

    for (const bool German : {true, false}) {
        QLocale::setDefault(QLocale(German ? QLocale::German : QLocale::English));
        SCOPED_TRACE(German ? "German" : "English");
        // Every error the engine has words for, and one that neither has.
        for (int Code : {ENOENT, EACCES, EPERM, EROFS, ENOSPC, EDQUOT, EFBIG, EIO, ENOTDIR,
                         ENAMETOOLONG, ELOOP, EISDIR, ENOMEM, EDOM})
            EXPECT_EQ(std::u16string(Reason(Code)), FileErrorText(Code)) << Code;

        TTervunData Same = Record(Source, "geheim");
        EXPECT_EQ(Encode(nullptr, &Same), TERVUN_RESULT_SAME_FILE);
        EXPECT_EQ(std::u16string(LastError()), BuiltInProgramText(SameSourceAndTarget));
        TTervunData Unkeyed = Record(Target, "");
        EXPECT_EQ(Encode(nullptr, &Unkeyed), TERVUN_RESULT_NO_PASSPHRASE);
        EXPECT_EQ(std::u16string(LastError()), BuiltInProgramText(PassphraseNeeded));
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdU16String(Target)));
}

} // namespace
