// The kept language texts and the one-argument format.
#include "lang_texts.h"

#include <gtest/gtest.h>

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

} // namespace
