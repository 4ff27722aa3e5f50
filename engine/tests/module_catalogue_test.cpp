// The module brings its sentence catalogues itself: this program holds none of the engine's
// code, as the program that loads it holds none.
#include "engine_module.h"
#include "support/locale.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>

namespace tervun_engine {
namespace {

const QString kEnglishCatalogue = QStringLiteral(":/tervun_engine/i18n/tervun_engine_en.qm");

std::u16string refused_call_text(testing::EngineModule &engine) {
    EXPECT_EQ(engine.encode(nullptr, nullptr), 2);
    return engine.last_error();
}

TEST(ModuleCatalogue, LoadedModuleSpeaksBothLanguagesAndTakesItsCataloguesAlong) {
    ASSERT_FALSE(QFile::exists(kEnglishCatalogue));
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        testing::EngineModule engine;
        EXPECT_TRUE(QFile::exists(kEnglishCatalogue));
        {
            testing::ScopedLocale language(QLocale::English);
            EXPECT_EQ(refused_call_text(engine),
                      u"Invalid call: the record or a file name is missing.");
        }
        testing::ScopedLocale language(QLocale::German);
        EXPECT_EQ(refused_call_text(engine),
                  u"Ungültiger Aufruf: Der Datensatz oder ein Dateiname fehlt.");
    }
    EXPECT_FALSE(QFile::exists(kEnglishCatalogue));
}

} // namespace
} // namespace tervun_engine
