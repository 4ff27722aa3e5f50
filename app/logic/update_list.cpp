#include "logic/update_check.h"

#include "logic/whole_number.h"

#include <algorithm>

// The update list's text: lines, headers, entries and versions. No network and no files, so
// that any text can be thrown at it.
namespace update_check {

namespace {

bool IsHeaderLine(std::string_view Line) {
    const auto Blank = [](char Char) { return static_cast<unsigned char>(Char) <= 32; };
    while (!Line.empty() && Blank(Line.front()))
        Line.remove_prefix(1);
    while (!Line.empty() && Blank(Line.back()))
        Line.remove_suffix(1);
    return Line == "[UPDATEFILES]";
}

} // namespace

bool ListNamesNewerFile(std::string_view Text,
                        const std::function<TFileVersion(const std::string &)> &LocalVersion) {
    const std::vector<std::string> Lines = SplitText("\r\n", Text, 0);
    for (size_t I = 0; I < Lines.size(); ++I) {
        if (!IsHeaderLine(Lines[I]))
            continue;
        // The header's entries run to the first empty line; the search for a header goes on
        // behind it.
        for (++I; I < Lines.size() && !Lines[I].empty(); ++I) {
            const std::vector<std::string> Fields = SplitText(";", Lines[I], 0);
            if (Fields.size() < 2)
                continue;
            const TFileVersion Local = LocalVersion(Fields[0]);
            const TFileVersion Listed = StrToVersion(Fields[1]);
            if (CompareVersions(Listed, Local) != 0)
                return true;
        }
    }
    return false;
}

TFileVersion StrToVersion(const std::string &S) {
    TFileVersion Version;
    uint32_t *Fields[] = {&Version.Major, &Version.Minor, &Version.Release, &Version.Build};
    const std::vector<std::string> Pieces = SplitText(".", S, 0);
    for (size_t I = 0; I < Pieces.size() && I < std::size(Fields); ++I)
        *Fields[I] = uint32_t(whole_number::ParseInt64(Pieces[I]).value_or(0));
    return Version;
}

int32_t CompareVersions(const TFileVersion &A, const TFileVersion &B) {
    const uint32_t Left[] = {A.Major, A.Minor, A.Release, A.Build};
    const uint32_t Right[] = {B.Major, B.Minor, B.Release, B.Build};
    return std::lexicographical_compare(std::begin(Right), std::end(Right), std::begin(Left),
                                        std::end(Left))
               ? -1
               : 0;
}

std::vector<std::string> SplitText(std::string_view Sep, std::string_view Text, int32_t Limit) {
    Text = Text.substr(0, Text.find('\0'));
    std::vector<std::string> Pieces;
    if (Text.empty() || Limit < 0)
        return Pieces;
    if (Sep.empty()) {
        Pieces.emplace_back(Text);
        return Pieces;
    }
    Pieces.reserve(size_t(Limit));
    const auto Add = [&Pieces](std::string_view Piece) {
        // The room grows by five pieces or by half of itself, whichever is more: five at a
        // time alone makes long texts quadratic, and a list of a megabyte of empty lines
        // would hold the start for minutes.
        if (Pieces.size() == Pieces.capacity())
            Pieces.reserve(Pieces.size() + std::max<size_t>(5, Pieces.size() / 2));
        Pieces.emplace_back(Piece);
    };
    size_t Pos = 0;
    while (Pos < Text.size()) {
        const size_t Found = Text.find(Sep, Pos);
        if (Found == std::string_view::npos || (Limit > 0 && Pieces.size() == size_t(Limit) - 1)) {
            Add(Text.substr(Pos));
            break;
        }
        Add(Text.substr(Pos, Found - Pos));
        Pos = Found + Sep.size();
    }
    Pieces.shrink_to_fit();
    return Pieces;
}

} // namespace update_check
