// The language texts: the texts kept for later messages, by text id. Until a module is applied
// the messages are the built-in ones; the language loader (lang_load.h) writes them from the
// module's texts (lang_module_texts.h), the main window and the frames read them. No widgets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lang_texts {

// The 16-bit kept text of Id (500 to 513, 1525); empty for any other id. Before a module was
// applied, the built-in text in the language DefaultLocaleIsGerman picks, so that no box is
// ever blank.
std::u16string LangMessage(int32_t Id);
// The 8-bit (UTF-8) kept text of Id (403, 404); empty otherwise.
std::string LangMessageA(int32_t Id);

// The program's own texts beyond the ids above, kept by id like the messages. A module that
// has none of them (one of the first modules) leaves the built-in texts.
enum ProgramTextId : int32_t {
    LanguageTag = 800, // "de", "en"; no built-in text: the system's locale stays
    UpdateLogoCaption = 801,
    SettingsNotWritten = 810,
    SettingsNotRead = 811,
    SameSourceAndTarget = 812,
    UndecodableNames = 813,
    EraseKeepsCopies = 814,
    UndefinedError = 815,
    LanguageFileMissing = 816,
    PassphraseNeeded = 817,
    OpenFilter = 820,
    SaveFilter = 821,
    EraseFilter = 822,
    CompiledOn = 830,
    MakersNotice = 831,
    UsageTerms = 840,
};
// Every id of ProgramTextId, ascending.
extern const ProgramTextId ProgramTextIds[16];

// The kept text of Id as the last applied module gave it, else the built-in text.
std::u16string ProgramTextW(ProgramTextId Id);
std::string ProgramText(ProgramTextId Id);
// The built-in text of Id: the German module's; for the texts of boxes (810 to 817), the
// English module's unless the default locale is German. Empty for the language tag.
std::u16string BuiltInProgramText(ProgramTextId Id);

// True when the default locale is German. The boxes' texts built into the program speak
// German then and English for every other language; applying a module with a language tag
// sets the default locale (lang_load.h), before that it is the system's.
bool DefaultLocaleIsGerman();
// The cause of a failed file access in words, in the language DefaultLocaleIsGerman picks:
// an errno value or platform::NotARegularFile. A cause without words of its own gives
// "Systemfehler N" / "System error N". Unlike strerror, never the system's language.
std::u16string FileErrorText(int Code);

// Written by the language loader only; ids outside the kept sets are ignored.
void SetLangMessage(int32_t Id, std::u16string Text);
void SetLangMessageA(int32_t Id, std::string Text);
// Keeps a module's text of a program id; null (the module lacks it) goes back to the built-in.
void SetProgramText(ProgramTextId Id, const char16_t *Text);
// Forgets every kept text: the messages and the program texts go back to the built-in ones.
void ClearLangMessages();

// The run-time library's format with one text argument: each "%s" takes Arg, "%%" gives "%";
// any other "%" stays as it is.
std::u16string FormatLangText(std::u16string_view Pattern, std::u16string_view Arg);
std::string FormatLangText(std::string_view Pattern, std::string_view Arg);

} // namespace lang_texts
