/*
 * Writes and reads the window settings as KEY=value lines. FormatSettings writes the six keys in a
 * fixed order, each line ended by CR LF. ParseSettings drops a UTF-8 byte order mark, splits the
 * text into lines and each line into fields at "=" (quoted fields may hold "=" and doubled
 * quotes), and keeps only lines with exactly two fields. The trimmed, upper-cased key is looked up
 * in the Keys table; numbers fall back to the row's default, while the language value stays text.
 * Unknown keys are ignored, and a repeated key gives one entry per line, in file order.
 */
#include "logic/settings_file.h"

#include "logic/whole_number.h"

namespace settings_file {

namespace {

struct KeyRow {
    std::string_view Name;
    Key Which;
    int32_t Default;
};

// Key names are compared after upper-casing; Default is used only when a value is not a whole
// number.
constexpr KeyRow Keys[] = {
    {"CLIENTHEIGHT", Key::ClientHeight, DefaultClientHeight},
    {"CLIENTWIDTH", Key::ClientWidth, DefaultClientWidth},
    {"CLIENTXPOS", Key::ClientXPos, 100},
    {"CLIENTYPOS", Key::ClientYPos, 100},
    {"CLIENTSTATE", Key::ClientState, StateNormal},
    {"CLIENTLANGUAGE", Key::ClientLanguage, 0},
};

// A number keeps its low 32 bits; one that does not fit in 64 bits is no whole number.
int32_t NumberOr(std::string_view Value, int32_t Default) {
    const std::optional<int64_t> Number = whole_number::ParseInt64(Value);
    // Only the low 32 bits are kept: "4294967297" gives 1 and "-1" stays -1.
    return Number ? int32_t(uint32_t(uint64_t(*Number))) : Default;
}

void AppendLine(std::string &Out, std::string_view KeyText, std::string_view Value) {
    Out.append(KeyText);
    Out.append(Value);
    Out.append("\r\n");
}

} // namespace

std::string FormatSettings(const TTRVINIData &Data) {
    std::string Out;
    AppendLine(Out, "CLIENTHEIGHT=", std::to_string(Data.ClientHeight));
    AppendLine(Out, "CLIENTWIDTH=", std::to_string(Data.ClientWidth));
    AppendLine(Out, "CLIENTXPOS=", std::to_string(Data.ClientXPos));
    AppendLine(Out, "CLIENTYPOS=", std::to_string(Data.ClientYPos));
    AppendLine(Out, "CLIENTSTATE=", std::to_string(Data.ClientState));
    AppendLine(Out, "CLIENTLANGUAGE=", Data.ClientLanguage);
    return Out;
}

// CR, LF and CR LF each end a line: "a\r\n\r\nb" gives "a", "" and "b", while a break at the very
// end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view Text) {
    std::vector<std::string_view> Lines;
    std::size_t Start = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '\r' && Text[i] != '\n')
            continue;
        Lines.push_back(Text.substr(Start, i - Start));
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
            ++i;
        Start = i + 1;
    }
    if (Start < Text.size())
        Lines.push_back(Text.substr(Start));
    return Lines;
}

// Examples: "A=5" gives "A" and "5"; "A=" gives "A" and an empty field; "A=B=C" gives three
// fields; "\"x\"\"y\"=5" gives x"y and 5; an empty line gives no fields.
std::vector<std::string> SplitFields(std::string_view Line) {
    std::vector<std::string> Fields;
    std::size_t p = 0;
    while (p < Line.size()) {
        std::string Field;
        bool Delimited = false;
        // A quote that is never closed takes the rest of the line.
        if (Line[p] == '"') {
            ++p;
            while (p < Line.size()) {
                if (Line[p] == '"') {
                    if (p + 1 < Line.size() && Line[p + 1] == '"') {
                        Field.push_back('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                Field.push_back(Line[p++]);
            }
            // After the closing quote only "=" is passed over; anything else starts a field.
            if (p < Line.size() && Line[p] == '=') {
                ++p;
                Delimited = true;
            }
        } else {
            const std::size_t End = Line.find('=', p);
            if (End == std::string_view::npos) {
                Field.assign(Line.substr(p));
                p = Line.size();
            } else {
                Field.assign(Line.substr(p, End - p));
                p = End + 1;
                Delimited = true;
            }
        }
        Fields.push_back(std::move(Field));
        // A delimiter at the very end leaves an empty last field.
        if (Delimited && p == Line.size())
            Fields.emplace_back();
    }
    return Fields;
}

// Every byte up to 32, so space and the control characters, counts as blank.
std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= 32)
        Text.remove_prefix(1);
    while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= 32)
        Text.remove_suffix(1);
    return Text;
}

std::string UpperAscii(std::string_view Text) {
    std::string Out(Text);
    for (char &C : Out)
        if (C >= 'a' && C <= 'z')
            C = char(C - 'a' + 'A');
    return Out;
}

std::vector<Entry> ParseSettings(std::string_view Text) {
    // Editors that save UTF-8 with a byte order mark put it before the first key.
    if (Text.starts_with("\xEF\xBB\xBF"))
        Text.remove_prefix(3);
    std::vector<Entry> Entries;
    for (std::string_view Line : SplitLines(Text)) {
        const std::vector<std::string> Fields = SplitFields(Line);
        // A lone "//" is skipped, and so is any line without exactly two fields, such as "A=B=C"
        // or one with no "=".
        if (Trim(Line) == "//" || Fields.size() != 2)
            continue;
        const std::string KeyText = UpperAscii(Trim(Fields[0]));
        const std::string_view Value = Trim(Fields[1]);
        for (const KeyRow &Row : Keys) {
            if (Row.Name != KeyText)
                continue;
            Entry E{Row.Which};
            // The language value is kept as trimmed text and is never parsed as a number.
            if (Row.Which == Key::ClientLanguage)
                E.Text.assign(Value);
            else
                E.Number = NumberOr(Value, Row.Default);
            Entries.push_back(std::move(E));
            break;
        }
    }
    return Entries;
}

} // namespace settings_file
