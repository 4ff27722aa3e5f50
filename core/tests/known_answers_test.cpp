// Known answers of the exported routines, computed by an implementation written apart from this
// one. The file's top says its format; every case runs through the library as the program calls
// it, the matrix routines in each vector form.
#include "reference.h"
#include "vector_file.h"

#include <trvcore.h>

#include <gtest/gtest.h>
#include <sodium.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The buffer CBC_Init_IV fills; all of it is compared against the listed "iv" result, so it holds
// as many bytes as reference::kIVLength.
constexpr std::size_t kIVBytes = 5'000'000;

using vector_file::Case;

// The two 1024-byte random buffers shared by every case, plus the parsed cases; vectors() builds
// one of these on first use.
struct Vectors {
    Bytes key_random;
    Bytes matrix_random;
    std::vector<Case> cases;
};

Bytes from_hex(const std::string &hex) {
    const std::string bytes = vector_file::from_hex(hex);
    return Bytes(bytes.begin(), bytes.end());
}

// Lowercase hex, two digits per byte with the high nibble first; for example 0xA5 gives "a5", so
// expected results must be written in lowercase.
std::string to_hex(const std::uint8_t *bytes, std::size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < n; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}

// "key random <hex>" and "matrix random <hex>" come before the first case.
Bytes shared_random(const vector_file::File &file, const std::string &key) {
    const auto found = file.shared.find(key);
    // A missing entry and an entry without the "random " prefix are reported alike, before any
    // case runs.
    if (found == file.shared.end() || !found->second.starts_with("random "))
        throw std::runtime_error("no random " + key + " before the first case");
    // "random " is seven characters, so the hex starts at offset 7.
    Bytes bytes = from_hex(found->second.substr(7));
    // 1024 is the largest size normalize() keeps, so a matrix or key of any size can be read from
    // this buffer without going past its end.
    if (bytes.size() != 1024)
        throw std::runtime_error("the random " + key + " must hold 1024 bytes");
    return bytes;
}

Vectors load() {
    vector_file::File file = vector_file::read(TRVCORE_VECTORS);
    // Key random first, then matrix random, in the order of Vectors' fields; the cases are moved
    // out of the file.
    return {shared_random(file, "key"), shared_random(file, "matrix"), std::move(file.cases)};
}

const Vectors &vectors() {
    // A function-local static, so the file is read once, on the first call, which comes from
    // indices() when the suite is instantiated, and the same data is shared by every test.
    static const Vectors all = load();
    return all;
}

int number(const Case &c, const std::string &key) {
    return std::stoi(c.at(key));
}

// "pattern N": the bytes (i * 131 + 7) mod 256.
Bytes data_of(const std::string &value) {
    if (!value.starts_with("pattern "))
        throw std::runtime_error("unknown data: " + value);
    // "pattern " is eight characters, so the byte count starts at offset 8.
    Bytes data(std::stoul(value.substr(8)));
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return data;
}

// A listed result is hex, a long one "sha256:<hex>".
void expect_bytes(const std::string &expected, const std::uint8_t *bytes, std::size_t n) {
    // Long results are listed by digest: the bytes are hashed with SHA-256 and compared with the
    // hex after the seven-character "sha256:" prefix.
    if (expected.starts_with("sha256:")) {
        std::uint8_t digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, bytes, n);
        EXPECT_EQ(to_hex(digest, sizeof digest), expected.substr(7));
    } else {
        EXPECT_EQ(to_hex(bytes, n), expected);
    }
}

void expect_bytes(const std::string &expected, const Bytes &bytes) {
    expect_bytes(expected, bytes.data(), bytes.size());
}

Bytes random_buffer(const Case &c, const std::string &key) {
    const std::string &value = c.at(key);
    // The case must name the shared buffer literally as "random"; any other value is rejected by
    // naming the case, the field and the value.
    if (value != "random")
        throw std::runtime_error(c.name + ": " + key + " " + value);
    // Any field name other than "key" gets the matrix random, including "base" in create(). The
    // return copies the shared buffer, so routines that change a matrix in place never alter the
    // data later cases see.
    return key == "key" ? vectors().key_random : vectors().matrix_random;
}

// Hex of 16-bit units, high byte first, to a zero-terminated text.
std::u16string units_of(const std::string &hex) {
    const Bytes bytes = from_hex(hex);
    std::u16string text;
    // Bytes are taken in pairs, high byte first, so "0041" gives u'A', and an odd trailing byte is
    // dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]);
    return text;
}

void change(const Case &c) {
    Bytes matrix = random_buffer(c, "matrix");
    // Key "matrix" means the matrix is its own key: the same pointer is passed twice, which is the
    // aliasing case that reference::change_step allows for.
    const bool key_is_matrix = c.at("key") == "matrix";
    // Left empty when the matrix is its own key; its data pointer is then never passed on.
    const Bytes key = key_is_matrix ? Bytes{} : random_buffer(c, "key");
    ChangeCodeMatrix(key_is_matrix ? matrix.data() : key.data(), matrix.data(), number(c, "size"));
    expect_bytes(c.at("after"), matrix);
}

void create(const Case &c, bool wide) {
    const Bytes base = random_buffer(c, "base");
    // Beyond the listed bytes nothing is written.
    Bytes out(1024 + 16, 0x5A);
    const std::string &text = c.at("text");
    if (wide) {
        const std::u16string units = units_of(text);
        CreateCodeMatrixW(units.c_str(), base.data(), out.data(), number(c, "size"));
    } else {
        const Bytes bytes = from_hex(text);
        const std::string chars(bytes.begin(), bytes.end());
        CreateCodeMatrixA(chars.c_str(), base.data(), out.data(), number(c, "size"));
    }
    // The number of bytes checked is half the number of hex digits in "out"; the rest of the
    // buffer must stay untouched.
    const std::size_t listed = c.at("out").size() / 2;
    expect_bytes(c.at("out"), out.data(), listed);
    EXPECT_EQ(Bytes(out.begin() + listed, out.end()), Bytes(out.size() - listed, 0x5A));
}

void keystream(const Case &c, bool words) {
    const Bytes key = random_buffer(c, "key");
    Bytes matrix = random_buffer(c, "matrix");
    Bytes data = data_of(c.at("data"));
    (words ? ByteCryptMMX : ByteCrypt)(data.data(), key.data(), matrix.data(), number(c, "size"),
                                       number(c, "length"));
    expect_bytes(c.at("result"), data);
    // The matrix is changed in place while the data is processed, so its final state is checked as
    // well as the data.
    expect_bytes(c.at("after"), matrix);
}

void iv_stream(const Case &c) {
    const Bytes key = random_buffer(c, "key");
    Bytes matrix = random_buffer(c, "matrix");
    Bytes iv(kIVBytes);
    CBC_Init_IV(iv.data(), key.data(), matrix.data(), number(c, "size"));
    // The leading bytes are compared as plain hex over their own length, and the whole
    // 5,000,000-byte stream is then compared against "iv".
    expect_bytes(c.at("first"), iv.data(), c.at("first").size() / 2);
    expect_bytes(c.at("iv"), iv);
    expect_bytes(c.at("after"), matrix);
}

void data_shift(const Case &c) {
    const Bytes plain = data_of(c.at("data"));
    Bytes data = plain;
    DataShift_Encode(data.data(), number(c, "length"));
    expect_bytes(c.at("encoded"), data);
    // Decoding the encoded bytes over the same length must give back the original pattern exactly.
    DataShift_Decode(data.data(), number(c, "length"));
    EXPECT_EQ(data, plain);
}

void base64_encode(const Case &c) {
    const Bytes data = data_of(c.at("data"));
    // This leaves enough room for the longest output the reference encoder gives: with width 4
    // each line holds one group of 4 characters plus "\r\n", 6 characters per 3 bytes, which is 2
    // per byte, and the 64 spare bytes cover the remainder.
    std::string text(2 * data.size() + 64, '\0');
    const int32_t written =
        Base64EncodeBinCR(data.data(), text.data(), static_cast<uint32_t>(data.size()),
                          static_cast<uint32_t>(number(c, "width")));
    // A negative count means the routine failed; the ASSERT ends the case before that count could
    // be used to resize the text.
    ASSERT_GE(written, 0);
    text.resize(static_cast<std::size_t>(written));
    expect_bytes(c.at("text"), reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
}

void base64_decode(const Case &c) {
    Bytes input = from_hex(c.at("input"));
    // Eight zero bytes follow the input, because the decoder takes whole groups of four characters
    // and may read past srclen. A zero is neither whitespace nor a base64 character, so these
    // reads stay inside the buffer.
    input.resize(input.size() + 8, 0);
    // Room for the decoded bytes plus a 0x5A margin; only the count the routine reports is
    // compared.
    Bytes decoded(input.size() + 16, 0x5A);
    const int32_t written =
        Base64DecodeBinCR(reinterpret_cast<const char *>(input.data()), decoded.data(),
                          static_cast<uint32_t>(number(c, "srclen")));
    ASSERT_GE(written, 0);
    expect_bytes(c.at("decoded"), decoded.data(), static_cast<std::size_t>(written));
}

// The routine a case names, by the first word of its description.
void run(const Case &c) {
    // When the name has no space, find returns npos and the whole name is taken as the kind.
    const std::string kind = c.name.substr(0, c.name.find(' '));
    if (kind == "change")
        change(c);
    else if (kind == "create8" || kind == "create16")
        create(c, kind == "create16");
    else if (kind == "bytecrypt" || kind == "bytecryptmmx")
        keystream(c, kind == "bytecryptmmx");
    else if (kind == "ivstream")
        iv_stream(c);
    else if (kind == "datashift")
        data_shift(c);
    else if (kind == "base64enc")
        base64_encode(c);
    else if (kind == "base64dec")
        base64_decode(c);
    else
        FAIL() << "unknown routine " << kind;
}

bool uses_matrices(const Case &c) {
    // Data shifting and base64 use no matrix, so they run once rather than once per vector form.
    return !c.name.starts_with("datashift") && !c.name.starts_with("base64");
}

std::vector<std::size_t> indices() {
    // One parameter per case, numbered 0 to n - 1; building this list is what loads the vector
    // file when tests are registered.
    std::vector<std::size_t> v(vectors().cases.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = i;
    return v;
}

class KnownAnswer : public testing::TestWithParam<std::size_t> {};

TEST_P(KnownAnswer, Matches) {
    const Case &c = vectors().cases.at(GetParam());
    SCOPED_TRACE(c.name);
    if (!uses_matrices(c)) {
        run(c);
        return;
    }
    // Each form is capped only for one iteration, because UseForm resets the cap when it goes out
    // of scope; the trace names the form that failed.
    for (auto level : reference::kForms) {
        const reference::UseForm form(level);
        SCOPED_TRACE(reference::form_name(level));
        run(c);
    }
}

INSTANTIATE_TEST_SUITE_P(CoreRoutines, KnownAnswer, testing::ValuesIn(indices()),
                         [](const auto &info) {
                             // Test names are built from the case's index and its description.
                             return vector_file::test_name(info.param,
                                                           vectors().cases[info.param].name);
                         });

} // namespace
