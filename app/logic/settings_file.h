// The settings file's text: the six lines the program writes, and the lenient reader that
// turns any file into the entries it applies, in file order. No widgets and no files here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace settings_file {

// The window's standard client size: the first start's, and what a maximised window is saved as.
inline constexpr int32_t DefaultClientWidth = 900;
inline constexpr int32_t DefaultClientHeight = 600;

// The numbers of ClientState, in the order of the component library's window states.
enum WindowStateNumber : int32_t {
    StateNormal = 0,
    StateMinimised = 1,
    StateMaximised = 2,
    StateFullScreen = 3,
};

// The window's size, position, state and language as the settings file keeps them.
struct TTRVINIData {
    int32_t ClientHeight = 0;
    int32_t ClientWidth = 0;
    int32_t ClientXPos = 0;
    int32_t ClientYPos = 0;
    // A WindowStateNumber.
    int32_t ClientState = StateNormal;
    // The bare file name of the language module.
    std::string ClientLanguage;
};

enum class Key { ClientHeight, ClientWidth, ClientXPos, ClientYPos, ClientState, ClientLanguage };

// One line of a file that changes something: Number for the five numbers (the key's default
// when the value is no whole number), Text for the language (the value as written).
struct Entry {
    Entry(Key Which, int32_t Number = 0, std::string Text = {})
        : Which(Which), Number(Number), Text(std::move(Text)) {}

    Key Which;
    int32_t Number;
    std::string Text;

    friend bool operator==(const Entry &, const Entry &) = default;
};

// The whole file as written: six lines, each ended by CR LF.
std::string FormatSettings(const TTRVINIData &Data);

// The entries of a file, in file order; a key given twice gives two entries. A UTF-8 byte
// order mark at the start is passed over.
std::vector<Entry> ParseSettings(std::string_view Text);

// Lines end at CR LF, LF or CR; a last line without an end still counts.
std::vector<std::string_view> SplitLines(std::string_view Text);
// "=" separates fields; a field in double quotes may hold "=" and doubled quotes. Trims nothing.
std::vector<std::string> SplitFields(std::string_view Line);
// Removes every character with a code of 32 or less at both ends.
std::string_view Trim(std::string_view Text);
// Upper-cases the ASCII letters only.
std::string UpperAscii(std::string_view Text);

} // namespace settings_file
