// The language texts as the loaded language module gives them: the two getters that copy a text
// out of it, and the program texts kept from it (lang_texts.h keeps them). No widgets.
#pragma once

#include "logic/lang_texts.h"

#include <cstdint>
#include <string>

namespace lang_texts {

// The text of Id from the loaded module, copied up to its first zero unit (null gives an empty
// text); empty when no module is ready (LngDllState other than 3).
std::u16string GetLangTextW(int32_t Id);
// The same text as UTF-8.
std::string GetLangText(int32_t Id);

// Keeps the loaded module's text of every program id; ids it lacks fall back to built-in.
void KeepProgramTexts();
// Keeps the loaded module's text of Id, a Kept8 or Kept16 id, in its form.
void KeepLangText(TextId Id);

} // namespace lang_texts
