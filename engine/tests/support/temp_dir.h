// A scratch folder per test, and small file helpers.
#ifndef TERVUN_ENGINE_TEST_TEMP_DIR_H
#define TERVUN_ENGINE_TEST_TEMP_DIR_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace tervun_engine::testing {

// Each instance creates its own uniquely named directory under the system temp folder and deletes
// it, with everything in it, when destroyed. Copying is forbidden so that only one owner removes
// the folder.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tervun-engine-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so the pattern must be a writable string; root_
        // takes the final name.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // Owner permissions are added first, so entries a test made read-only or unlistable can
        // still be removed. All errors go to ec, so the destructor never throws.
        for (auto &entry : std::filesystem::recursive_directory_iterator(root_, ec))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &root() const { return root_; }
    // The name is joined, not checked; a name containing separators points into a subfolder.
    std::string path(const std::string &name) const { return (root_ / name).string(); }

    // Every entry of the folder and its subfolders, hidden ones included, relative to it.
    std::set<std::string> entries() const {
        std::set<std::string> out;
        // Unlike the destructor's iterator, this one throws if a folder cannot be read.
        for (auto &entry : std::filesystem::recursive_directory_iterator(root_))
            out.insert(entry.path().lexically_relative(root_).string());
        return out;
    }

private:
    std::filesystem::path root_;
};

inline void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    in.seekg(0, std::ios::end);
    // tellg after seeking to the end gives the file size, which sizes the buffer before rewinding.
    std::string out(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    return out;
}

inline std::string random_bytes(std::size_t size, uint32_t seed = 1) {
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    // Each 32-bit draw fills four bytes, lowest byte first; the last draw is cut short. For size
    // 6, two draws are used and only two bytes of the second. The same seed always gives the same
    // bytes.
    for (std::size_t i = 0; i < size; i += 4) {
        const uint32_t word = gen();
        for (std::size_t k = 0; k < 4 && i + k < size; ++k)
            out[i + k] = static_cast<char>(word >> (8 * k));
    }
    return out;
}

} // namespace tervun_engine::testing

#endif
