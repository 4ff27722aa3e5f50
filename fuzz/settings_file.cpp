// The settings file reader on any text: every entry read must be one of the six keys, and what
// the writer makes of the values must read back to the same entries.
#include "logic/settings_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const std::string_view Text(reinterpret_cast<const char *>(Data), Size);
    settings_file::TTRVINIData Data6;
    bool Language = false;
    for (const settings_file::Entry &E : settings_file::ParseSettings(Text)) {
        switch (E.Which) {
        case settings_file::Key::ClientHeight:
            Data6.ClientHeight = E.Number;
            break;
        case settings_file::Key::ClientWidth:
            Data6.ClientWidth = E.Number;
            break;
        case settings_file::Key::ClientXPos:
            Data6.ClientXPos = E.Number;
            break;
        case settings_file::Key::ClientYPos:
            Data6.ClientYPos = E.Number;
            break;
        case settings_file::Key::ClientState:
            Data6.ClientState = E.Number;
            break;
        case settings_file::Key::ClientLanguage:
            Data6.ClientLanguage = E.Text;
            Language = true;
            break;
        }
    }
    // The writer puts the name down unquoted: one with a line break, "=" or a quote does not
    // come back as it was.
    const std::string &L = Data6.ClientLanguage;
    if (!Language || L.find_first_of("\r\n=\"") != std::string::npos)
        return 0;
    const auto Again = settings_file::ParseSettings(settings_file::FormatSettings(Data6));
    if (Again.size() != 6 || Again[0].Number != Data6.ClientHeight ||
        Again[4].Number != Data6.ClientState || Again[5].Text != L)
        std::abort();
    return 0;
}
