#include <trvcore.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace trvcore {
namespace {

constexpr std::int64_t kMaxQuarter = TRV_DATASHIFT_BYTES_MAX / 16;
constexpr std::size_t kTemporarySize = 4 * kMaxQuarter; // one segment at the cap

constexpr std::int64_t quarter_length(std::int64_t length) noexcept {
    return length < 16 ? 0 : std::min(length / 16, kMaxQuarter);
}

// Group j of an encoded segment holds byte q - 1 - j of quarters 2, 0, 3 and 1.
void encode_segment(std::uint8_t *seg, std::uint8_t *tmp, std::int64_t q) noexcept {
    const std::uint8_t *q0 = seg;
    const std::uint8_t *q1 = seg + q;
    const std::uint8_t *q2 = seg + 2 * q;
    const std::uint8_t *q3 = seg + 3 * q;
    for (std::int64_t j = 0; j < q; ++j) {
        const std::int64_t x = q - 1 - j;
        tmp[4 * j] = q2[x];
        tmp[4 * j + 1] = q0[x];
        tmp[4 * j + 2] = q3[x];
        tmp[4 * j + 3] = q1[x];
    }
    std::memcpy(seg, tmp, static_cast<std::size_t>(4 * q));
}

void decode_segment(std::uint8_t *seg, std::uint8_t *tmp, std::int64_t q) noexcept {
    std::uint8_t *q0 = tmp;
    std::uint8_t *q1 = tmp + q;
    std::uint8_t *q2 = tmp + 2 * q;
    std::uint8_t *q3 = tmp + 3 * q;
    for (std::int64_t j = 0; j < q; ++j) {
        const std::int64_t x = q - 1 - j;
        q2[x] = seg[4 * j];
        q0[x] = seg[4 * j + 1];
        q3[x] = seg[4 * j + 2];
        q1[x] = seg[4 * j + 3];
    }
    std::memcpy(seg, tmp, static_cast<std::size_t>(4 * q));
}

template <void (*Segment)(std::uint8_t *, std::uint8_t *, std::int64_t)>
void shift(std::uint8_t *data, std::int64_t length) {
    // Taken on every call, before any data byte is touched: when the heap fails, std::bad_alloc
    // leaves the call and the data is unchanged.
    const auto tmp = std::make_unique_for_overwrite<std::uint8_t[]>(kTemporarySize);
    const std::int64_t q = quarter_length(length);
    if (q == 0) {
        return;
    }
    for (int s = 0; s < 4; ++s) {
        Segment(data + 4 * q * s, tmp.get(), q);
    }
}

} // namespace
} // namespace trvcore

extern "C" void DataShift_Encode(uint8_t *data, int64_t length) {
    trvcore::shift<trvcore::encode_segment>(data, length);
}

extern "C" void DataShift_Decode(uint8_t *data, int64_t length) {
    trvcore::shift<trvcore::decode_segment>(data, length);
}
