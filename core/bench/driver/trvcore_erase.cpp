// trvcore_erase PASSES FILE...: erases each file through libtrvcore's FileEraser and prints its
// result code; exits non-zero when any erase fails. Drives the erase_vs_shred.sh comparison.
#include <trvcore.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PASSES FILE...\n", argv[0]);
        return 2;
    }
    const int passes = std::atoi(argv[1]);
    int status = 0;
    for (int k = 2; k < argc; ++k) {
        const std::u16string path = std::filesystem::path(argv[k]).u16string();
        const int result = FileEraser(path.c_str(), passes, nullptr);
        std::printf("%d %s\n", result, argv[k]);
        if (result != TRV_ERASE_OK) {
            status = 1;
        }
    }
    return status;
}
