#include "file_eraser_impl.h"

#include "platform/platform.h"

#include <trvcore.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace trvcore::eraser {
namespace {

constexpr std::size_t kMatrixSize = 1024;
using Matrix = std::array<std::uint8_t, kMatrixSize>;

// The published 35-pass Gutmann table, passes 5 to 31; passes 1-4 and 32-35 are random.
struct Pattern {
    std::uint8_t bytes[3];
    std::uint8_t length;
};
constexpr std::int32_t kFirstPatternPass = 5;
constexpr std::int32_t kLastPatternPass = 31;
constexpr Pattern kGutmannTable[] = {
    {{0x55}, 1},
    {{0xAA}, 1},
    {{0x92, 0x49, 0x24}, 3},
    {{0x49, 0x24, 0x92}, 3},
    {{0x24, 0x92, 0x49}, 3},
    {{0x00}, 1},
    {{0x11}, 1},
    {{0x22}, 1},
    {{0x33}, 1},
    {{0x44}, 1},
    {{0x55}, 1},
    {{0x66}, 1},
    {{0x77}, 1},
    {{0x88}, 1},
    {{0x99}, 1},
    {{0xAA}, 1},
    {{0xBB}, 1},
    {{0xCC}, 1},
    {{0xDD}, 1},
    {{0xEE}, 1},
    {{0xFF}, 1},
    {{0x92, 0x49, 0x24}, 3},
    {{0x49, 0x24, 0x92}, 3},
    {{0x24, 0x92, 0x49}, 3},
    {{0x6D, 0xB6, 0xDB}, 3},
    {{0xB6, 0xDB, 0x6D}, 3},
    {{0xDB, 0x6D, 0xB6}, 3},
};
static_assert(std::size(kGutmannTable) == kLastPatternPass - kFirstPatternPass + 1);
static_assert(kEraseBufferSize % 3 == 0, "blocks of a three-byte pattern must stay in step");

// The pass whose pattern the buffer was last filled with; shared by all calls of the process.
std::int32_t remembered_pattern_pass = 0;

// The eraser's progress integer: a percentage of the bytes written over all passes, in whole
// KiB. Below one KiB in total the percentage is taken over bytes, and an empty file stays at 0
// until the final 100.
class ProgressMeter {
public:
    ProgressMeter(std::int32_t *out, std::int32_t passes, std::int64_t size) : out_(out) {
        extend(passes, size);
    }

    // Passes over a file that grew during the erase add to the total still to write.
    void extend(std::int32_t passes, std::int64_t size) {
        byte_total_ += passes * size;
        kib_total_ = byte_total_ / 1024;
    }

    void add(std::int64_t written) {
        if (out_ == nullptr) {
            return;
        }
        written_ += written;
        std::int64_t percent = 0;
        if (kib_total_ > 0) {
            percent = written_ / 1024 * 100 / kib_total_;
        } else if (byte_total_ > 0) {
            percent = written_ * 100 / byte_total_;
        }
        *out_ = static_cast<std::int32_t>(percent);
    }

private:
    std::int32_t *out_;
    std::int64_t byte_total_ = 0;
    std::int64_t kib_total_ = 0;
    std::int64_t written_ = 0;
};

enum Result : std::int32_t {
    kOk = TRV_ERASE_OK,
    kShortWrite = TRV_ERASE_SHORT_WRITE,
    kKeepsCopies = TRV_ERASE_KEEPS_COPIES,
    kFailed = TRV_ERASE_FAILED,
};

// Another process may write to the file while it is erased; the passes run once more over a
// changed size, and a size that changes again ends the erase with the file where it is.
constexpr int kOverwriteRounds = 2;
// Draws of a new name for one rename before the erase gives up on finding a free one.
constexpr int kNameDraws = 64;

// Fills the buffer for a block of block_size bytes of pass number pass. 0x00 and 0xFF passes
// were filled once at the start of the pass; a random fill only needs the states that the
// block will write.
void fill_for_block(PassFill fill, std::int32_t pass, std::span<std::uint8_t> buffer,
                    std::size_t block_size, const Matrix &key, Matrix &work) {
    switch (fill) {
    case PassFill::gutmann:
        if (FillGutmannPattern(buffer, pass)) {
            return;
        }
        [[fallthrough]];
    case PassFill::random:
        FillFromMatrix(buffer.first(block_size), key.data(), work.data());
        return;
    case PassFill::zeros:
    case PassFill::ones:
        return;
    }
}

// Working matrices built from recent pass keys. Within one second every pass key is the start
// of the same random text, so erases of many files in a row build the same few matrices.
struct BuiltMatrix {
    std::u16string pass_key;
    Matrix matrix;
};
constexpr std::size_t kBuiltMatrices = 32; // pass keys have 32 lengths
std::array<BuiltMatrix, kBuiltMatrices> built_matrices;
std::size_t next_built_matrix = 0;

// work = the matrix that CreateCodeMatrixW builds from pass_key over key.
void build_working_matrix(const std::u16string &pass_key, const Matrix &key, Matrix &work) {
    for (const BuiltMatrix &built : built_matrices) {
        if (built.pass_key == pass_key) {
            work = built.matrix;
            return;
        }
    }
    CreateCodeMatrixW(pass_key.c_str(), key.data(), work.data(), kMatrixSize);
    BuiltMatrix &slot = built_matrices[next_built_matrix];
    next_built_matrix = (next_built_matrix + 1) % kBuiltMatrices;
    slot.pass_key = pass_key;
    slot.matrix = work;
}

// The erase buffer holds what the file needs and no more: its size rounded up to whole matrix
// states and whole three-byte patterns, at most one block. A file of more than one block gets
// a whole block, so its blocks follow each other as ever.
constexpr std::size_t kBlockUnit = 3 * kStateSize;
static_assert(kEraseBufferSize % kBlockUnit == 0);
std::size_t erase_block_size = kEraseBufferSize;

std::size_t buffer_size_for(std::int64_t size) {
    constexpr auto kUnit = static_cast<std::int64_t>(kBlockUnit);
    const std::int64_t rounded = (size + kUnit - 1) / kUnit * kUnit;
    return static_cast<std::size_t>(std::min(rounded, static_cast<std::int64_t>(erase_block_size)));
}

// True when every byte that before placed on the device is still at that place in after: the
// passes then wrote over the blocks that held the data. After may hold more (a file that grew).
bool keeps_extents(const std::vector<platform::Extent> &before,
                   const std::vector<platform::Extent> &after) {
    return std::all_of(before.begin(), before.end(), [&](const platform::Extent &b) {
        return std::any_of(after.begin(), after.end(), [&](const platform::Extent &a) {
            return a.logical <= b.logical && b.logical + b.length <= a.logical + a.length &&
                   a.physical - a.logical == b.physical - b.logical;
        });
    });
}

// True while the data still lies where extents said (nothing known: true), extents then
// updated to where the file lies now.
bool still_in_place(const platform::File &file,
                    std::optional<std::vector<platform::Extent>> &extents) {
    if (!extents) {
        return true;
    }
    std::optional<std::vector<platform::Extent>> now = platform::physical_extents(file);
    if (!now || !keeps_extents(*extents, *now)) {
        return false;
    }
    extents = std::move(now);
    return true;
}

// Every pass of the plan over the first size bytes of the file, from offset 0, in blocks of
// the buffer's size. extents: where the data lies, where the file system tells it.
Result overwrite(const platform::File &file, std::int64_t size, const std::vector<PassFill> &plan,
                 std::span<std::uint8_t> buffer, ProgressMeter &meter,
                 std::optional<std::vector<platform::Extent>> &extents) {
    const bool gutmann = plan.front() == PassFill::gutmann;
    const auto block = static_cast<std::int64_t>(buffer.size());
    Matrix key;
    InitSTDBuf(key.data());
    Matrix work = key;

    for (std::size_t i = 0; i < plan.size(); ++i) {
        const auto pass = static_cast<std::int32_t>(i + 1);
        const PassFill fill = plan[i];
        if (fill == PassFill::zeros || fill == PassFill::ones) {
            std::memset(buffer.data(), fill == PassFill::zeros ? 0x00 : 0xFF, buffer.size());
        }
        // Every pass draws its key, so that the generator runs as ever; only a pass that
        // writes matrix states needs the matrix built from it.
        const std::int32_t r = platform::random_draw();
        const std::u16string pass_key = RandomText(64 + r % 32, TextMode::key);
        const bool states =
            fill == PassFill::random || (fill == PassFill::gutmann && GutmannPattern(pass).empty());
        if (states && size > 0) {
            build_working_matrix(pass_key, key, work);
        }

        // A file cut since the last pass has given blocks of its data back to the file
        // system, where the next pass cannot reach them; data that moved all the same has left
        // its old blocks as they were, and further passes would only make more copies.
        if (i > 0) {
            const std::optional<std::int64_t> now = platform::file_size(file);
            if (!now || *now < size || !still_in_place(file, extents)) {
                return kFailed;
            }
        }
        std::int64_t done = 0;
        while (size - done > block) {
            fill_for_block(fill, pass, buffer, buffer.size(), key, work);
            const std::int64_t written = platform::write_at(file, done, buffer);
            done += written;
            meter.add(written);
            platform::serve_message_queue();
            if (written == 0) {
                return kShortWrite;
            }
            // A partial block is taken up from the buffer's start; a three-byte pattern
            // stays in step only after a multiple of three.
            if (gutmann && written != block && written % 3 != 0) {
                return kShortWrite;
            }
        }
        const auto rest = static_cast<std::size_t>(size - done);
        fill_for_block(fill, pass, buffer, rest, key, work);
        const std::int64_t written = platform::write_at(file, done, buffer.first(rest));
        meter.add(written);
        if (written < static_cast<std::int64_t>(rest)) {
            return kShortWrite;
        }
    }
    return kOk;
}

// A file name drawn like RandomText's, from the system's source: racing erases in one folder
// draw the same names from the clock's second, and a name taken by another must give way to
// one they cannot share.
std::u16string redrawn_name() {
    const auto count = static_cast<std::int32_t>(16 + platform::system_random() % 10);
    std::u16string name;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::uint32_t draw = platform::system_random();
        name += text_unit(static_cast<std::int32_t>(draw % 4),
                          static_cast<std::int32_t>(draw / 4 % 0x8000), TextMode::file_name);
    }
    return name;
}

// Moves the file from current to the next random name in its folder. The draw may give the
// current name back (draws within one second repeat): that moves nothing and is no failure.
bool move_to_random_name(const platform::File &folder, std::u16string &current) {
    const std::int32_t r = platform::random_draw();
    std::u16string next = RandomText(16 + r % 10, TextMode::file_name);
    if (next == current) {
        return true;
    }
    for (int draw = 1; draw <= kNameDraws; ++draw) {
        if (next != current) {
            switch (platform::rename_in_folder(folder, current, next)) {
            case platform::RenameStatus::ok:
                current = std::move(next);
                return true;
            case platform::RenameStatus::failed:
                return false;
            case platform::RenameStatus::exists:
                break;
            }
        }
        next = redrawn_name();
    }
    return false;
}

std::int32_t erase(std::u16string_view path, std::int32_t passes, std::int32_t *progress) {
    const std::vector<PassFill> plan = PassPlan(passes);
    const auto pass_count = static_cast<std::int32_t>(plan.size());
    const platform::RandomBatch batch;
    platform::seed_random_from_clock();

    platform::OpenResult opened = platform::open_for_overwrite(path);
    if (opened.status != platform::OpenStatus::ok) {
        return static_cast<std::int32_t>(opened.status);
    }
    const platform::File &file = opened.file;
    std::optional<std::int64_t> size = platform::file_size(file);
    if (!size) {
        return kFailed;
    }
    // Writing in place would not reach the data there: no byte is written.
    if (platform::keeps_old_copies(file)) {
        return kKeepsCopies;
    }
    // Where the data lies: a file cut and written again by another process has moved to other
    // blocks at the same size.
    std::optional<std::vector<platform::Extent>> extents = platform::physical_extents(file);
    std::u16string current(path.substr(path.rfind(u'/') + 1));
    // Where a rewrite may move the data all the same, a rewrite of the bytes it already holds
    // shows it before the first pass has destroyed the only copy that could be erased.
    if (extents && !extents->empty() && platform::extents_may_move(file)) {
        if (const platform::OpenStatus rewritten =
                platform::rewrite_extent_ends(opened, current, *extents);
            rewritten != platform::OpenStatus::ok) {
            return static_cast<std::int32_t>(rewritten);
        }
        if (!still_in_place(file, extents)) {
            return kKeepsCopies;
        }
    }
    ProgressMeter meter(progress, pass_count, *size);

    std::unique_ptr<std::uint8_t[]> storage;
    std::span<std::uint8_t> buffer;
    for (int round = 1;; ++round) {
        if (const std::size_t needed = buffer_size_for(*size); !storage || needed > buffer.size()) {
            storage.reset();
            storage = std::make_unique_for_overwrite<std::uint8_t[]>(needed);
            buffer = {storage.get(), needed};
        }
        if (const Result result = overwrite(file, *size, plan, buffer, meter, extents);
            result != kOk) {
            return result;
        }
        platform::serve_message_queue();
        platform::flush(file);
        if (!still_in_place(file, extents)) {
            return kFailed;
        }
        const std::optional<std::int64_t> now = platform::file_size(file);
        if (!now) {
            return kFailed;
        }
        if (*now == *size) {
            break;
        }
        // Written to while it was erased: what was added has not been overwritten yet.
        if (round == kOverwriteRounds) {
            return kFailed;
        }
        size = now;
        meter.extend(pass_count, *size);
    }

    for (int k = 0; k < kTruncations; ++k) {
        if (!platform::cut_to_zero(file)) {
            return kFailed;
        }
    }

    if (!SplitPath(path)) {
        return kFailed;
    }
    // The chosen name may have been given to another file while the passes ran; the names
    // drawn afterwards are the eraser's own.
    if (!platform::names_file(opened.folder, opened.id, current)) {
        return kFailed;
    }
    for (int k = 0; k < kRenames; ++k) {
        if (!move_to_random_name(opened.folder, current)) {
            return kFailed;
        }
    }
    if (!platform::names_file(opened.folder, opened.id, current) ||
        !platform::remove_from_folder(opened.folder, current)) {
        return kFailed;
    }
    if (progress != nullptr) {
        *progress = 100;
    }
    return kOk;
}

} // namespace

void SetEraseBlockSizeForTests(std::size_t bytes) {
    erase_block_size =
        bytes == 0 ? kEraseBufferSize : std::max(kBlockUnit, bytes / kBlockUnit * kBlockUnit);
}

char16_t text_unit(std::int32_t group, std::int32_t x, TextMode mode) {
    switch (group) {
    case 0:
        return static_cast<char16_t>(mode == TextMode::key ? 0x3A + x % 33 : 0x41 + x % 26);
    case 1:
        return static_cast<char16_t>(0x61 + x % 26);
    case 2:
        return static_cast<char16_t>(0x30 + x % 10);
    default:
        return static_cast<char16_t>(mode == TextMode::key ? 0x21 + x % 15 : 0x2B + x % 3);
    }
}

std::u16string RandomText(std::int32_t count, TextMode mode) {
    platform::seed_random_from_clock();
    std::u16string text;
    text.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t group = platform::random_draw() % 4;
        const std::int32_t x = platform::random_draw();
        text += text_unit(group, x, mode);
    }
    return text;
}

void FillFromMatrix(std::span<std::uint8_t> buffer, const std::uint8_t *key, std::uint8_t *work) {
    for (std::size_t offset = 0; offset < buffer.size(); offset += kStateSize) {
        ChangeCodeMatrix(key, work, kMatrixSize);
        std::memcpy(buffer.data() + offset, work, std::min(kStateSize, buffer.size() - offset));
    }
}

std::span<const std::uint8_t> GutmannPattern(std::int32_t pass) {
    if (pass < kFirstPatternPass || pass > kLastPatternPass) {
        return {};
    }
    const Pattern &pattern = kGutmannTable[pass - kFirstPatternPass];
    return {pattern.bytes, pattern.length};
}

bool FillGutmannPattern(std::span<std::uint8_t> buffer, std::int32_t pass) {
    if (pass == remembered_pattern_pass && pass >= 1) {
        return true;
    }
    remembered_pattern_pass = pass;
    const std::span<const std::uint8_t> pattern = GutmannPattern(pass);
    if (pattern.empty()) {
        remembered_pattern_pass = 0;
        return false;
    }
    if (pattern.size() == 1) {
        std::memset(buffer.data(), pattern[0], buffer.size());
        return true;
    }
    // Repeat the three bytes from the buffer's start by doubling the filled part.
    std::size_t filled = std::min(pattern.size(), buffer.size());
    std::memcpy(buffer.data(), pattern.data(), filled);
    while (filled < buffer.size()) {
        const std::size_t chunk = std::min(filled, buffer.size() - filled);
        std::memcpy(buffer.data() + filled, buffer.data(), chunk);
        filled += chunk;
    }
    return true;
}

std::vector<PassFill> PassPlan(std::int32_t passes) {
    if (passes == kGutmannPasses) {
        return std::vector<PassFill>(kGutmannPasses, PassFill::gutmann);
    }
    const std::int32_t n = std::clamp(passes, 1, kMaxPasses);
    std::vector<PassFill> plan(static_cast<std::size_t>(n), PassFill::random);
    for (std::int32_t i = 0; i < n; ++i) {
        if (i == 0 || i == n - 1) {
            plan[i] = PassFill::zeros;
        } else if (i == 1 || i == n - 2) {
            plan[i] = PassFill::ones;
        }
    }
    return plan;
}

std::optional<PathParts> SplitPath(std::u16string_view path) {
    PathParts parts;
    const std::size_t slash = path.rfind(u'/');
    const std::size_t name_start = slash == std::u16string_view::npos ? 0 : slash + 1;
    parts.folder = path.substr(0, name_start);
    const std::u16string_view file = path.substr(name_start);
    const std::size_t dot = file.rfind(u'.');
    parts.name = file.substr(0, dot);
    if (dot != std::u16string_view::npos) {
        parts.extension = file.substr(dot);
    }
    // The run-time library's buffers, each with room for its terminating zero.
    if (parts.drive.size() >= 3 || parts.folder.size() >= 2048 || parts.name.size() >= 1024 ||
        parts.extension.size() >= 32) {
        return std::nullopt;
    }
    return parts;
}

} // namespace trvcore::eraser

extern "C" int32_t FileEraser(const char16_t *path, int32_t passes, int32_t *progress) {
    try {
        return trvcore::eraser::erase(path, passes, progress);
    } catch (const std::bad_alloc &) {
        // The erase buffer or a text could not be had; the file is closed on the way out.
        return TRV_ERASE_FAILED;
    }
}
