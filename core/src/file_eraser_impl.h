// Internal routines of the file eraser, visible to its tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trvcore::eraser {

inline constexpr std::size_t kEraseBufferSize = 9 * 1024 * 1024;
inline constexpr std::size_t kStateSize = 1024; // one working-matrix state in the buffer
inline constexpr std::int32_t kMaxPasses = 256;
inline constexpr std::int32_t kGutmannPasses = 35;
inline constexpr int kTruncations = 10;
inline constexpr int kRenames = 30;

// The largest block the passes write at a time is kEraseBufferSize; tests set a smaller one (a
// multiple of 3 * kStateSize) so that a small file spans many blocks. 0 restores the default.
void SetEraseBlockSizeForTests(std::size_t bytes);

// Which characters RandomText draws from: pass keys, or file names (letters, digits, "+,-").
enum class TextMode { key, file_name };

// The character of class group (0..3) for the draw x.
char16_t text_unit(std::int32_t group, std::int32_t x, TextMode mode);

// count random characters (none for 0 or less); reseeds the generator from the clock first.
std::u16string RandomText(std::int32_t count, TextMode mode);

// Advances work by one change step under key (1024 bytes each) before every 1 KiB of buffer
// and copies the state there, from the buffer's first byte. The 9 MiB erase buffer takes 9216
// steps; a shorter span takes only the states it holds, the last one cut short if need be.
void FillFromMatrix(std::span<std::uint8_t> buffer, const std::uint8_t *key, std::uint8_t *work);

// The fixed pattern of pass 5..31 of the Gutmann table (one or three bytes); empty otherwise.
std::span<const std::uint8_t> GutmannPattern(std::int32_t pass);

// Fills buffer with the pattern of pass (counted from 1) and returns true; returns false and
// leaves the buffer alone for a pass without one. The last pass filled is remembered for the
// process: asking for it again returns true at once, the buffer still holding it.
bool FillGutmannPattern(std::span<std::uint8_t> buffer, std::int32_t pass);

// What a pass writes. In Gutmann mode every pass asks FillGutmannPattern first and falls back
// on a random fill.
enum class PassFill { zeros, ones, random, gutmann };

// The passes for a passes argument: 35 is the Gutmann schedule, any other count is clamped to
// 1..256 and runs 00, FF, random passes, FF, 00.
std::vector<PassFill> PassPlan(std::int32_t passes);

// A path in the run-time library's parts. This system has no drive letters, so drive stays
// empty; folder runs to the last '/' inclusive, extension from the final component's last dot.
struct PathParts {
    std::u16string drive;
    std::u16string folder;
    std::u16string name;
    std::u16string extension;
};

// Part buffers hold 3, 2048, 1024 and 32 units including the terminating zero; nothing when a
// part would not fit.
std::optional<PathParts> SplitPath(std::u16string_view path);

} // namespace trvcore::eraser
