/*
 * Tests that serialize_header and parse_header agree on a fixed 104-byte layout. They also check
 * that parsing refuses out-of-range values and foreign, too new or short input. Every case starts
 * from sample_header(). One field is changed before serializing, or one byte is patched after it.
 * The result must be the expected HeaderCheck.
 */
#include "file_format.h"

#include <gtest/gtest.h>

#include <functional>

namespace tervun_engine {
namespace {

// Gives each field a distinct, recognisable value so that the offset checks below can tell the
// fields apart. The salt counts up from 1, the nonce prefix from 0xA0, and the mac is filled with
// 0x5A.
FileHeader sample_header() {
    FileHeader h;
    h.strength = 5;
    h.kdf = kdf_params_for_strength(5);
    h.chunk_bytes = kDefaultChunkBytes;
    for (std::size_t i = 0; i < h.salt.size(); ++i)
        h.salt[i] = static_cast<uint8_t>(i + 1);
    for (std::size_t i = 0; i < kNoncePrefixBytes; ++i)
        h.stream_header[i] = static_cast<uint8_t>(0xA0 + i);
    h.mac.fill(0x5A);
    return h;
}

TEST(FileFormat, HeaderRoundTripsAtItsDocumentedOffsets) {
    const HeaderBytes bytes = serialize_header(sample_header());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), std::string("TERVUNF\x1a"));
    EXPECT_EQ(bytes[8], 2);     // version, little-endian
    EXPECT_EQ(bytes[10], 104);  // header length
    EXPECT_EQ(bytes[12], 1);    // Argon2id
    EXPECT_EQ(bytes[13], 5);    // strength
    EXPECT_EQ(bytes[16], 3);    // opslimit
    // The memory limit is little-endian from offset 20: 0x00040000 is stored as 00 00 04 00, so
    // its only nonzero byte lands at 22.
    EXPECT_EQ(bytes[22], 0x04); // memlimit 256 MiB = 0x40000 KiB
    // Likewise, 1 MiB is 0x00100000 from offset 24, which puts 0x10 at byte 26.
    EXPECT_EQ(bytes[26], 0x10); // chunk 1 MiB
    EXPECT_EQ(bytes[32], 1);    // salt
    EXPECT_EQ(bytes[48], 0xA0); // stream header
    // The mac runs from 72 to the end, so 72 plus its 32 bytes gives the header length of 104
    // checked at byte 10.
    EXPECT_EQ(bytes[72], 0x5A); // mac

    FileHeader back;
    ASSERT_EQ(parse_header(bytes, back), HeaderCheck::ok);
    const FileHeader h = sample_header();
    EXPECT_EQ(back.strength, h.strength);
    EXPECT_EQ(back.kdf, h.kdf);
    EXPECT_EQ(back.chunk_bytes, h.chunk_bytes);
    EXPECT_EQ(back.salt, h.salt);
    EXPECT_EQ(back.stream_header, h.stream_header);
    EXPECT_EQ(back.mac, h.mac);
}

// Values a hostile file could use to make the reader allocate or work without bound.
TEST(FileFormat, ParserRefusesWhatNoWriterProduces) {
    struct Case {
        const char *what;
        std::function<void(FileHeader &)> change;
        HeaderCheck expected;
    };
    // The cases come in boundary pairs. An opslimit of 4 and 1 GiB (1048576 KiB) of memory are
    // accepted, while 5 and 1048577 are refused. The largest 32-bit values are refused as well.
    const Case cases[] = {
        {"opslimit 0", [](FileHeader &h) { h.kdf.opslimit = 0; }, HeaderCheck::invalid},
        {"opslimit above the highest strength", [](FileHeader &h) { h.kdf.opslimit = 5; },
         HeaderCheck::invalid},
        {"opslimit at the highest strength", [](FileHeader &h) { h.kdf.opslimit = 4; },
         HeaderCheck::ok},
        {"memory below Argon2's minimum", [](FileHeader &h) { h.kdf.memlimit_kib = 7; },
         HeaderCheck::invalid},
        {"memory above 1 GiB", [](FileHeader &h) { h.kdf.memlimit_kib = 1024 * 1024 + 1; },
         HeaderCheck::invalid},
        {"memory 4 GiB", [](FileHeader &h) { h.kdf.memlimit_kib = 0xFFFFFFFF; },
         HeaderCheck::invalid},
        {"memory at 1 GiB", [](FileHeader &h) { h.kdf.memlimit_kib = 1024 * 1024; },
         HeaderCheck::ok},
        {"chunk too small", [](FileHeader &h) { h.chunk_bytes = kChunkBytesMin - 1; },
         HeaderCheck::invalid},
        {"chunk too large", [](FileHeader &h) { h.chunk_bytes = kChunkBytesMax + 1; },
         HeaderCheck::invalid},
        {"chunk 4 GiB", [](FileHeader &h) { h.chunk_bytes = 0xFFFFFFFF; }, HeaderCheck::invalid},
    };
    // serialize_header writes these out-of-range values unchecked, so parse_header alone must
    // catch them.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FileHeader h = sample_header();
        c.change(h);
        FileHeader parsed;
        EXPECT_EQ(parse_header(serialize_header(h), parsed), c.expected);
    }

    struct ByteCase {
        std::size_t at;
        uint8_t value;
        HeaderCheck expected;
    };
    // Changing byte 0 or byte 7 breaks the magic and gives not_ours. The version is a 16-bit field
    // at 8. Versions 0 and 3, or any nonzero high byte, are unsupported. A nonzero byte 14 or 31
    // is refused.
    const ByteCase byte_cases[] = {
        {0, 'X', HeaderCheck::not_ours},  {7, 0, HeaderCheck::not_ours},
        {8, 3, HeaderCheck::unsupported}, {9, 1, HeaderCheck::unsupported},
        {8, 0, HeaderCheck::unsupported}, {8, 1, HeaderCheck::ok}, // version 1 is still read
        {71, 1, HeaderCheck::invalid}, // version 2: the nonce field ends in zeros
        {10, 96, HeaderCheck::invalid},   {12, 2, HeaderCheck::invalid},
        {14, 1, HeaderCheck::invalid},    {31, 1, HeaderCheck::invalid},
    };
    // Patching bytes after serialization yields headers that no FileHeader value could produce.
    for (const ByteCase &c : byte_cases) {
        SCOPED_TRACE(c.at);
        HeaderBytes bytes = serialize_header(sample_header());
        bytes[c.at] = c.value;
        FileHeader parsed;
        EXPECT_EQ(parse_header(bytes, parsed), c.expected);
    }
}

TEST(FileFormat, ShortInputs) {
    const HeaderBytes bytes = serialize_header(sample_header());
    FileHeader parsed;
    // Fewer than 8 bytes cannot hold the whole magic, so the input is not taken for this format.
    for (std::size_t size : {0, 3, 7})
        EXPECT_EQ(parse_header({bytes.data(), size}, parsed), HeaderCheck::not_ours) << size;
    // Once the magic is complete, anything shorter than 104 bytes is truncated, even a 103-byte
    // input.
    for (std::size_t size : {10, 60, 103})
        EXPECT_EQ(parse_header({bytes.data(), size}, parsed), HeaderCheck::truncated) << size;
}

} // namespace
} // namespace tervun_engine
