#include "platform/secure_random.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {

bool SecureRandom(std::span<uint8_t> Buffer) {
    std::size_t Done = 0;
    while (Done < Buffer.size()) {
        // Blocks only until the kernel's pool was first initialised.
        const ssize_t Got = ::getrandom(Buffer.data() + Done, Buffer.size() - Done, 0);
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        Done += static_cast<std::size_t>(Got);
    }
    return true;
}

} // namespace platform
