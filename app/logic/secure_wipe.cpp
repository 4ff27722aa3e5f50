#include "logic/secure_wipe.h"

#include <QString>

#include <cstring>
#include <string.h>

namespace secure_wipe {

void Wipe(void *Bytes, std::size_t Size) {
    if (Bytes != nullptr && Size != 0)
        ::explicit_bzero(Bytes, Size);
}

void Wipe(std::string &Text) {
    // The buffer holds capacity() characters and the terminating zero.
    Wipe(Text.data(), Text.capacity() + 1);
    Text.clear();
}

void Wipe(std::u16string &Text) {
    Wipe(Text.data(), (Text.capacity() + 1) * sizeof(char16_t));
    Text.clear();
}

void Wipe(QString &Text) {
    if (!Text.isDetached()) {
        Text.clear();
        return;
    }
    if (Text.capacity() > 0)
        Wipe(Text.data(), std::size_t(Text.capacity()) * sizeof(QChar));
    Text.resize(0); // keeps the buffer, as for the standard texts
}

void Replace(std::string &Secret, std::string_view Fresh) {
    std::string Copy(Fresh);
    Secret.swap(Copy);
    Wipe(Copy);
}

} // namespace secure_wipe
