// The engine's sentences: every one whole in both languages, and both catalogues complete.
#include "engine_language.h"
#include "support/locale.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>

namespace tervun_engine {
namespace {

// What a text holds of a pattern, each as often as it appears.
std::multiset<std::string> matches(const std::string &text, const std::regex &pattern) {
    std::multiset<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

const std::regex kPlaceholder("%[0-9]");
const std::regex kFilled("<[0-9]>");

// Every placeholder filled recognisably: %2 becomes <2>.
std::string render(Sentence id) {
    return say(id, {"<1>", "<2>", "<3>", "<4>", "<5>", "<6>", "<7>", "<8>", "<9>"});
}

std::string as_rendered(const std::string &source) {
    return std::regex_replace(source, std::regex("%([0-9])"), "<$1>");
}

TEST(EngineLanguage, EverySentenceRendersWholeInBothLanguages) {
    for (int i = 0; i < kSentenceCount; ++i) {
        const auto id = static_cast<Sentence>(i);
        const std::string source = sentence_source(id);
        SCOPED_TRACE(source);
        std::string german, english;
        {
            testing::ScopedLocale language(QLocale::German);
            german = render(id);
        }
        {
            testing::ScopedLocale language(QLocale::English);
            english = render(id);
        }
        EXPECT_EQ(german, as_rendered(source));
        // English has every sentence in its own words, with each of the source's placeholders.
        EXPECT_NE(english, german);
        EXPECT_TRUE(matches(english, kPlaceholder).empty()) << english;
        EXPECT_EQ(matches(english, kFilled), matches(german, kFilled)) << english;
    }
}

// A path or a reason that holds a placeholder of its own is put in as it is.
TEST(EngineLanguage, FilledTextIsNotReadForPlaceholders) {
    testing::ScopedLocale language(QLocale::German);
    EXPECT_EQ(say(Sentence::source_read_failed, {"/tmp/%2%1", "%1"}),
              "Beim Lesen der Quelldatei „/tmp/%2%1“ ist ein Fehler aufgetreten (%1).");
}

struct Entry {
    std::string translation;
    bool finished = false;
};

// (context, source) -> translation, as a .ts file holds them.
std::map<std::pair<std::string, std::string>, Entry> read_catalogue(const QString &path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::map<std::pair<std::string, std::string>, Entry> entries;
    QXmlStreamReader xml(&file);
    std::string context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText().toStdString();
        } else if (xml.name() == u"source") {
            source = xml.readElementText().toStdString();
        } else if (xml.name() == u"translation") {
            Entry &e = entries[{context, source}];
            e.finished = xml.attributes().value(QStringLiteral("type")).isEmpty();
            e.translation = xml.readElementText().toStdString();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return entries;
}

TEST(EngineLanguage, BothCataloguesCarryEverySentenceFinished) {
    for (const char *language : {"de", "en"}) {
        SCOPED_TRACE(language);
        const auto entries = read_catalogue(QStringLiteral(TERVUN_ENGINE_TRANSLATIONS) +
                                            QStringLiteral("/tervun_engine_") +
                                            QString::fromLatin1(language) + QStringLiteral(".ts"));
        // Nothing stale either: every entry is one of the sentences.
        EXPECT_EQ(entries.size(), static_cast<std::size_t>(kSentenceCount));
        for (int i = 0; i < kSentenceCount; ++i) {
            const std::string source = sentence_source(static_cast<Sentence>(i));
            const auto found = entries.find({kSentenceContext, source});
            ASSERT_NE(found, entries.end()) << source;
            EXPECT_TRUE(found->second.finished) << source;
            EXPECT_FALSE(found->second.translation.empty()) << source;
            EXPECT_EQ(matches(found->second.translation, kPlaceholder),
                      matches(source, kPlaceholder))
                << source;
        }
    }
}

} // namespace
} // namespace tervun_engine
