// The version record reader on any file image: hostile section tables, note sizes and
// descriptors must read as no record, never past the image.
#include "platform/file_version.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const auto Record = platform::ParseVersionRecord({Data, Size});
    if (Record) {
        size_t Total = 0;
        for (const auto &Entry : Record->Strings)
            Total += Entry.Key.size() + Entry.Value.size() + 2;
        if (Total > Size) // every entry comes from the image
            std::abort();
    }
    return 0;
}
