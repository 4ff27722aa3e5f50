/*
 * Copies texts out of the language module only while its state is Ready, and hands them to the
 * program's text store as UTF-8 or UTF-16.
 */
#include "modules/lang_module_texts.h"

#include "logic/lang_texts.h"
#include "logic/text_convert.h"
#include "modules/lng_dll.h"

namespace lang_texts {

std::u16string GetLangTextW(int32_t Id) {
    // Below Ready a slot may be null, so the module is not called.
    if (lng_dll::LngDllState != module_state::Ready)
        return {};
    const char16_t *Text = lng_dll::TRVLangIDW(Id);
    return Text == nullptr ? std::u16string() : std::u16string(Text);
}

std::string GetLangText(int32_t Id) {
    return text_convert::ToUtf8(GetLangTextW(Id));
}

void KeepProgramTexts() {
    if (lng_dll::LngDllState != module_state::Ready)
        return;
    for (TextId Id : ProgramTextIds)
        SetProgramText(Id, lng_dll::TRVLangIDW(Id));
}

void KeepLangText(TextId Id) {
    // Kept8 ids are stored as UTF-8; every other id is stored as UTF-16.
    if (KindOf(Id) == TextKind::Kept8)
        SetLangMessageA(Id, GetLangText(Id));
    else
        SetLangMessage(Id, GetLangTextW(Id));
}

} // namespace lang_texts
