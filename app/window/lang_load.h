// Applying a language module: its texts into the main window, the frames and the kept texts.
// The widget side of the language-text unit (lang_texts.h holds the widget-free side).
#pragma once

#include <string>

class QLocale;
class QTranslator;

namespace lang_texts {

// Applies the module FileName, a bare file name in ModuleDir. A missing file (a folder does not
// count, nor a name that is no bare file name, see ModuleFile) is reported as error 8 and changes
// nothing; a module that is refused or lacks an entry point changes no text and shows no message.
// Otherwise every text with an id replaces its target unchanged, an empty one included, and the
// main window is laid out again. The module's language tag sets the default locale and Qt's own
// texts (see UseQtLanguage). The module stays loaded until the next load or program exit.
void LoadLanguage(const std::string &FileName);

// True when LoadLanguage finds a module file under FileName, false where it reports it missing.
bool LanguageFilePresent(const std::string &FileName);

// Qt's own buttons and dialogs speak the language of Locale from now on (Qt's English when the
// system has no translation for it).
void UseQtLanguage(const QLocale &Locale);

// Loads Qt's translations of its own texts (standard buttons, file dialogs) for Locale into
// Translator; false when the system has none for it.
bool LoadQtTranslations(QTranslator &Translator, const QLocale &Locale);

} // namespace lang_texts
