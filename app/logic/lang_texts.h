// The language texts: the text ids by name and the texts kept for later messages. Until a
// module is applied the messages are the built-in ones; applying one (lang_load.h) writes them
// from the module's texts (lang_module_texts.h), the main window and the frames read them. No
// widgets.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace lang_texts {

// Every text id by name (text_ids.def). The getters and setters below take any 32-bit id.
enum TextId : int32_t {
#define TERVUN_TEXT(Name, Number, Kind, Arguments) Name = Number,
#include "text_ids.def"
#undef TERVUN_TEXT
};

// How a text is used (text_ids.def): written to its control only, also kept as UTF-8, kept as
// UTF-16 for a later message, or the program's own text with a built-in fallback.
enum class TextKind { Shown, Kept8, Kept16, Program };

struct TextEntry {
    TextId Id;
    TextKind Kind;
};

// Every entry of the list, in its order.
inline constexpr TextEntry TextEntries[] = {
#define TERVUN_TEXT(Name, Number, Kind, Arguments) {Name, TextKind::Kind},
#include "text_ids.def"
#undef TERVUN_TEXT
};

// The kind of Id; nothing for an id without an entry.
constexpr std::optional<TextKind> KindOf(int32_t Id) {
    for (const TextEntry &Entry : TextEntries)
        if (Entry.Id == Id)
            return Entry.Kind;
    return std::nullopt;
}

// The ids of one kind, in the order of the list.
template <TextKind Kind> constexpr auto IdsOf() {
    constexpr std::size_t Count = std::count_if(std::begin(TextEntries), std::end(TextEntries),
                                                [](const TextEntry &E) { return E.Kind == Kind; });
    std::array<TextId, Count> Ids{};
    std::size_t At = 0;
    for (const TextEntry &Entry : TextEntries)
        if (Entry.Kind == Kind)
            Ids[At++] = Entry.Id;
    return Ids;
}

// The kept 16-bit messages, in the order they are kept.
inline constexpr auto KeptMessageIds = IdsOf<TextKind::Kept16>();
// The program's own texts beyond the others, kept like the messages. A module that has none of
// them (one of the first modules) leaves the built-in texts. Ascending.
inline constexpr auto ProgramTextIds = IdsOf<TextKind::Program>();

// The 16-bit kept text of Id (a Kept16 id); empty for any other id. Before a module was
// applied, the built-in text in the language DefaultLocaleIsGerman picks, so that no box is
// ever blank.
std::u16string LangMessage(int32_t Id);
// The 8-bit (UTF-8) kept text of Id (a Kept8 id); empty otherwise.
std::string LangMessageA(int32_t Id);

// The kept text of Id as the last applied module gave it, else the built-in text.
std::u16string ProgramTextW(TextId Id);
std::string ProgramText(TextId Id);
// The built-in text of Id: the German module's; for the texts of boxes (SettingsNotWritten to
// PassphraseNeeded), the English module's unless the default locale is German. Empty for the
// language tag.
std::u16string BuiltInProgramText(TextId Id);

// True when the default locale is German. The boxes' texts built into the program speak
// German then and English for every other language; applying a module with a language tag
// sets the default locale (lang_load.h), before that it is the system's.
bool DefaultLocaleIsGerman();
// The cause of a failed file access in words, in the language DefaultLocaleIsGerman picks:
// an errno value or platform::NotARegularFile. A cause without words of its own gives
// "Systemfehler N" / "System error N". Unlike strerror, never the system's language.
std::u16string FileErrorText(int Code);

// Written only while a module is applied; ids outside the kept sets are ignored.
void SetLangMessage(int32_t Id, std::u16string Text);
void SetLangMessageA(int32_t Id, std::string Text);
// Keeps a module's text of a program id; null (the module lacks it) goes back to the built-in.
void SetProgramText(TextId Id, const char16_t *Text);
// Forgets every kept text: the messages and the program texts go back to the built-in ones.
void ClearLangMessages();

// The run-time library's format with one text argument: each "%s" takes Arg, "%%" gives "%";
// any other "%" stays as it is.
std::u16string FormatLangText(std::u16string_view Pattern, std::u16string_view Arg);
std::string FormatLangText(std::string_view Pattern, std::string_view Arg);

} // namespace lang_texts
