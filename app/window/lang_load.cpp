#include "window/lang_load.h"

#include "frames/window_link.h"
#include "logic/lang_texts.h"
#include "modules/lang_module_texts.h"
#include "modules/lng_dll.h"
#include "platform/file_query.h"
#include "window/hauptfenster.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace lang_texts {

namespace {

// Qt's own texts, replaced with each language; removed from the application when destroyed.
QTranslator &QtTexts() {
    static QTranslator Translator;
    return Translator;
}

// The module's language tag becomes the default locale of the process, which the crypt engine
// follows too; a module without one leaves the system's.
void ApplyLocale() {
    const QString Tag = QString::fromStdU16String(ProgramTextW(LanguageTag));
    const QLocale Locale = Tag.isEmpty() ? QLocale::system() : QLocale(Tag);
    QLocale::setDefault(Locale);
    UseQtLanguage(Locale);
}

} // namespace

void LoadLanguage(const std::string &FileName) {
    if (Hauptfenster == nullptr)
        return;
    if (!LanguageFilePresent(FileName)) {
        Hauptfenster->Fehler(fehler::LanguageMissing);
        return;
    }
    if (lng_dll::LoadLngDll(FileName.c_str()) != module_state::Ready)
        return;
    Hauptfenster->ApplyTexts();
    // The program's own texts last; the locale before they show, since those that fall back to
    // the built-in ones follow it.
    KeepProgramTexts();
    ApplyLocale();
    Hauptfenster->ShowProgramTexts();
    // The labels have new lengths: the language box follows its label, the erase frame
    // rebuilds its pass-count text from the new pattern.
    Hauptfenster->FormResize(Hauptfenster);
}

bool LanguageFilePresent(const std::string &FileName) {
    // A module lies in the program's folder itself: a name with a folder in it, or one the
    // system would read shorter, names none.
    return platform::FileExists(ModuleFile(FileName));
}

void UseQtLanguage(const QLocale &Locale) {
    QCoreApplication::removeTranslator(&QtTexts());
    if (LoadQtTranslations(QtTexts(), Locale))
        QCoreApplication::installTranslator(&QtTexts());
}

bool LoadQtTranslations(QTranslator &Translator, const QLocale &Locale) {
    return Translator.load(Locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace lang_texts
