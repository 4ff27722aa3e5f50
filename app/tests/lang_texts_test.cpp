// The kept language texts, the one-argument format and the causes of file errors.
#include "logic/lang_texts.h"
#include "platform/file_store.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cerrno>

namespace {

using namespace lang_texts;

TEST(LangTexts, EmptyUntilAModuleIsApplied) {
    ClearLangMessages();
    for (int32_t Id : {500, 507, 508, 513, 1525})
        EXPECT_EQ(LangMessage(Id), u"") << Id;
    EXPECT_EQ(LangMessageA(403), "");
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
    EXPECT_EQ(LangMessage(509), u"");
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

// The default locale as the applied language module sets it; the system's again afterwards.
class FileErrors : public ::testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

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

TEST_F(FileErrors, EveryCauseAFileOfTheProgramMeetsHasWordsInBothLanguages) {
    for (int Code : {EACCES, EPERM, EROFS, ENOSPC, EDQUOT, EFBIG, ENOENT, ENOTDIR, EISDIR, ELOOP,
                     ENAMETOOLONG, EIO, EBUSY, ETXTBSY, EMFILE, ENFILE, ENOMEM,
                     platform::NotARegularFile}) {
        QLocale::setDefault(QLocale(QLocale::German));
        const std::u16string German = FileErrorText(Code);
        QLocale::setDefault(QLocale(QLocale::English));
        const std::u16string English = FileErrorText(Code);
        EXPECT_FALSE(German.starts_with(u"Systemfehler")) << Code;
        EXPECT_FALSE(English.starts_with(u"System error")) << Code;
        EXPECT_NE(German, English) << Code;
    }
}

} // namespace
