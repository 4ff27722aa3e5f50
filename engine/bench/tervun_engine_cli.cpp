// Command-line driver of the engine's file crypt, for the benchmark script and by hand.
//   tervun_engine_cli encrypt|decrypt SOURCE TARGET --pass-fd N [--strength 1..9]
// Reads passphrase 1 (and, on a second line, passphrase 2) from file descriptor N, so that
// no secret appears in the process list; uses the standard matrix.
#include "file_crypt.h"
#include "standard_matrix.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using namespace tervun_engine;

// An observer whose keep_going always answers true.
struct Quiet : Observer {
    bool keep_going(int) override { return true; }
};

int usage() {
    std::fprintf(stderr, "usage: tervun_engine_cli encrypt|decrypt SOURCE TARGET --pass-fd N "
                         "[--strength 1..9]\n");
    return 64;
}

bool read_passphrases(int fd, std::string &p1, std::string &p2) {
    std::string all;
    char buffer[4096];
    // Reads until end of file, so the whole content of the descriptor is taken.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    // Both the read buffer and the joined text are wiped once the passphrases have been split out.
    sodium_memzero(buffer, sizeof buffer);
    const auto newline = all.find('\n');
    // Passphrase 1 runs up to the first newline, or is the whole text when there is none, in which
    // case passphrase 2 stays empty. One trailing newline is dropped from passphrase 2, so
    // "a\nb\n" gives "a" and "b".
    p1 = all.substr(0, newline);
    if (newline != std::string::npos) {
        p2 = all.substr(newline + 1);
        if (!p2.empty() && p2.back() == '\n')
            p2.pop_back();
    }
    sodium_memzero(all.data(), all.size());
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4)
        return usage();
    const std::string mode = argv[1];
    if (mode != "encrypt" && mode != "decrypt")
        return usage();
    int pass_fd = -1;
    int strength = kStrengthDefault;
    // Options are read in pairs from argv[4]; an odd last argument is never looked at. atoi gives
    // 0 for text that is not a number, so "--pass-fd x" reads descriptor 0; strength is passed on
    // unchecked.
    for (int i = 4; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pass-fd") == 0)
            pass_fd = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--strength") == 0)
            strength = std::atoi(argv[i + 1]);
        else
            return usage();
    }
    if (pass_fd < 0)
        return usage();
    std::string p1, p2;
    if (!read_passphrases(pass_fd, p1, p2)) {
        std::fprintf(stderr, "cannot read the passphrases\n");
        return 66;
    }
    // The secrets point into p1 and p2, which must stay alive until the call returns; they are
    // wiped only after it.
    const Secrets secrets{{reinterpret_cast<const uint8_t *>(p1.data()), p1.size()},
                          {reinterpret_cast<const uint8_t *>(p2.data()), p2.size()},
                          kStandardMatrix};
    Quiet observer;
    Outcome outcome;
    if (mode == "encrypt") {
        EncryptOptions options;
        options.strength = strength;
        outcome = encrypt_file(argv[2], argv[3], secrets, options, observer);
    } else {
        outcome = decrypt_file(argv[2], argv[3], secrets, observer);
    }
    sodium_memzero(p1.data(), p1.size());
    sodium_memzero(p2.data(), p2.size());
    if (outcome.status != Status::ok)
        std::fprintf(stderr, "%s\n", outcome.message.c_str());
    // The exit code is the numeric value of the outcome's Status.
    return static_cast<int>(outcome.status);
}
