// The update list on any text: no entry may be read past the list, and the line splitter must
// give back the text it was given.
#include "logic/update_check.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const std::string_view Text(reinterpret_cast<const char *>(Data), Size);
    const std::string_view Whole = Text.substr(0, Text.find('\0'));

    const auto Lines = update_check::SplitText("\r\n", Text, 0);
    std::string Joined;
    for (size_t I = 0; I < Lines.size(); ++I)
        Joined += (I == 0 ? "" : "\r\n") + Lines[I];
    // A separator at the very end adds no empty piece, so the text may have one more.
    if (Joined != Whole && Joined + "\r\n" != Whole)
        std::abort();

    // Every name asked for stands in the list; a version is made from it so that entries
    // are sometimes newer and sometimes not.
    update_check::ListNamesNewerFile(Text, [&](const std::string &Name) {
        if (Whole.find(Name) == std::string_view::npos)
            std::abort();
        return update_check::StrToVersion(Name);
    });
    return 0;
}
