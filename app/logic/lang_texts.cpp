#include "lang_texts.h"

#include "lng_dll.h"
#include "text_convert.h"

#include <map>

namespace lang_texts {

namespace {

bool IsKept16(int32_t Id) {
    return (Id >= 500 && Id <= 513) || Id == 1525;
}
bool IsKept8(int32_t Id) {
    return Id == 403 || Id == 404;
}

std::map<int32_t, std::u16string> &Texts16() {
    static std::map<int32_t, std::u16string> Texts;
    return Texts;
}

std::map<int32_t, std::string> &Texts8() {
    static std::map<int32_t, std::string> Texts;
    return Texts;
}

template <typename Char>
std::basic_string<Char> Format(std::basic_string_view<Char> Pattern,
                               std::basic_string_view<Char> Arg) {
    std::basic_string<Char> Result;
    Result.reserve(Pattern.size() + Arg.size());
    for (std::size_t i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] == Char('%') && i + 1 < Pattern.size()) {
            if (Pattern[i + 1] == Char('s')) {
                Result.append(Arg);
                ++i;
                continue;
            }
            if (Pattern[i + 1] == Char('%')) {
                Result.push_back(Char('%'));
                ++i;
                continue;
            }
        }
        Result.push_back(Pattern[i]);
    }
    return Result;
}

} // namespace

std::u16string GetLangTextW(int32_t Id) {
    if (lng_dll::LngDllState != module_state::Ready)
        return {};
    const char16_t *Text = lng_dll::TRVLangIDW(Id);
    return Text == nullptr ? std::u16string() : std::u16string(Text);
}

std::string GetLangText(int32_t Id) {
    return text_convert::ToUtf8(GetLangTextW(Id));
}

std::u16string LangMessage(int32_t Id) {
    const auto Found = Texts16().find(Id);
    return Found == Texts16().end() ? std::u16string() : Found->second;
}

std::string LangMessageA(int32_t Id) {
    const auto Found = Texts8().find(Id);
    return Found == Texts8().end() ? std::string() : Found->second;
}

void SetLangMessage(int32_t Id, std::u16string Text) {
    if (IsKept16(Id))
        Texts16()[Id] = std::move(Text);
}

void SetLangMessageA(int32_t Id, std::string Text) {
    if (IsKept8(Id))
        Texts8()[Id] = std::move(Text);
}

void ClearLangMessages() {
    Texts16().clear();
    Texts8().clear();
}

std::u16string FormatLangText(std::u16string_view Pattern, std::u16string_view Arg) {
    return Format(Pattern, Arg);
}

std::string FormatLangText(std::string_view Pattern, std::string_view Arg) {
    return Format(Pattern, Arg);
}

} // namespace lang_texts
