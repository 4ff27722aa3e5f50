// The language texts: the texts kept for later messages, by text id, and the two getters that
// copy a text out of the loaded language module. The kept texts stay empty until a module is
// applied; the language loader (lang_load.h) writes them, the main window and the frames read
// them. No widgets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lang_texts {

// The 16-bit kept text of Id (500 to 513, 1525); empty for any other id and before a module
// was applied.
std::u16string LangMessage(int32_t Id);
// The 8-bit (UTF-8) kept text of Id (403, 404); empty otherwise.
std::string LangMessageA(int32_t Id);

// The text of Id from the loaded module, copied up to its first zero unit (null gives an empty
// text); empty when no module is ready (LngDllState other than 3).
std::u16string GetLangTextW(int32_t Id);
// The same text as UTF-8.
std::string GetLangText(int32_t Id);

// Written by the language loader only; ids outside the kept sets are ignored.
void SetLangMessage(int32_t Id, std::u16string Text);
void SetLangMessageA(int32_t Id, std::string Text);
// Empties every kept text.
void ClearLangMessages();

// The run-time library's format with one text argument: each "%s" takes Arg, "%%" gives "%";
// any other "%" stays as it is.
std::u16string FormatLangText(std::u16string_view Pattern, std::u16string_view Arg);
std::string FormatLangText(std::string_view Pattern, std::string_view Arg);

} // namespace lang_texts
