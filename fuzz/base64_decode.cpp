// The Base64 decoder on any text, with the output buffer its contract allows: at most three
// bytes per four characters begun, and three characters behind the text to complete a group
// begun at its end (as the message frame gives it). Encoded bytes also decode to themselves.
#include <trvcore.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    if (Size > (1u << 20))
        return 0;
    const auto Length = static_cast<uint32_t>(Size);

    std::vector<char> Text(Size + 3, '\0');
    if (Size != 0)
        std::memcpy(Text.data(), Data, Size);
    // Exactly the room allowed, so that one byte more is a heap overflow.
    std::vector<uint8_t> Out(3 * ((Size + 3) / 4));
    const int32_t Written = Base64DecodeBinCR(Text.data(), Out.data(), Length);
    if (Written < 0 || static_cast<size_t>(Written) > Out.size())
        std::abort();

    // Data as bytes: encode at a line width taken from the first byte, decode, compare.
    const uint32_t Width = Size != 0 ? Data[0] : 76;
    const size_t Groups = (Size + 2) / 3;
    const size_t PerLine = Width >= 4 ? Width / 4 : 16;
    std::vector<char> Armour(4 * Groups + 2 * (Groups / PerLine) + 3, '\0');
    const int32_t Encoded = Base64EncodeBinCR(Data, Armour.data(), Length, Width);
    if (Encoded < 0 || static_cast<size_t>(Encoded) > Armour.size() - 3)
        std::abort();
    std::vector<uint8_t> Back(3 * ((static_cast<size_t>(Encoded) + 3) / 4));
    const int32_t Decoded =
        Base64DecodeBinCR(Armour.data(), Back.data(), static_cast<uint32_t>(Encoded));
    if (static_cast<size_t>(Decoded) != Size ||
        (Size != 0 && std::memcmp(Back.data(), Data, Size) != 0))
        std::abort();
    return 0;
}
