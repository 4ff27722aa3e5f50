#include "logic/message_cipher.h"

#include "logic/secure_wipe.h"
#include "trvcore.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace message_cipher {

namespace {

// The unit's state, rewritten by every operation and kept until the next one. Only the first
// MatrixSize bytes of each take part in a result.
uint8_t KeyMatrix[TRV_MATRIX_BYTES_MAX];
uint8_t PassphraseMatrix[TRV_MATRIX_BYTES_MAX];
uint8_t MessageCodeMatrix[TRV_MATRIX_BYTES_MAX];

// A zeroed heap buffer of one operation; it may hold key stream or plaintext, so it is wiped
// when released.
class WipedBuffer {
public:
    explicit WipedBuffer(std::size_t size)
        : size_(size), bytes_(std::make_unique<uint8_t[]>(size)) {}
    WipedBuffer(const WipedBuffer &) = delete;
    WipedBuffer &operator=(const WipedBuffer &) = delete;
    ~WipedBuffer() { secure_wipe::Wipe(bytes_.get(), size_); }

    uint8_t *data() { return bytes_.get(); }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::unique_ptr<uint8_t[]> bytes_;
};

void keystream_passes(const TTervunData &Data, uint8_t *data, int32_t n) {
    for (int32_t round = 0; round < Data.CipherRounds; ++round) {
        if (Data.UseMMX != 0)
            ByteCryptMMX(data, KeyMatrix, MessageCodeMatrix, Data.MatrixSize, n);
        else
            ByteCrypt(data, KeyMatrix, MessageCodeMatrix, Data.MatrixSize, n);
    }
}

// The program's one IV stream. Each operation writes only the bytes that its XOR reads and
// wipes them again, so everything past them stays zero.
alignas(64) uint8_t IVBuffer[IVStreamBytes];

// Wipes the first bytes of the IV stream when the operation ends, however it ends.
class IVStreamUse {
public:
    explicit IVStreamUse(int32_t n) : n_(static_cast<std::size_t>(n)) {}
    IVStreamUse(const IVStreamUse &) = delete;
    IVStreamUse &operator=(const IVStreamUse &) = delete;
    ~IVStreamUse() { secure_wipe::Wipe(IVBuffer, n_); }

    std::span<uint8_t, IVStreamBytes> stream() { return std::span(IVBuffer); }

private:
    std::size_t n_;
};

// The stream's block length: the core counts an unlisted size as 128.
int32_t block_length(int32_t size) {
    return size == 256 || size == 512 || size == 1024 ? size : 128;
}

// The bytes that CBC_Init_IV writes first, and every change step that it makes: the blocks are
// the matrix read from position 1 on, then position 0, with a step after each whole block. The
// bytes from n on are never read, while the steps decide the matrix that the keystream passes
// start from.
void fill_iv_prefix(uint8_t *iv, int32_t n, int32_t size) {
    const int32_t S = block_length(size);
    const int32_t blocks = static_cast<int32_t>(IVStreamBytes) / S;
    int32_t pos = 0;
    for (int32_t b = 0; b < blocks; ++b, pos += S) {
        if (pos < n) {
            const int32_t bytes = std::min(S, n - pos);
            std::memcpy(iv + pos, MessageCodeMatrix + 1,
                        static_cast<std::size_t>(std::min(bytes, S - 1)));
            if (bytes == S)
                iv[pos + S - 1] = MessageCodeMatrix[0];
        }
        ChangeCodeMatrix(KeyMatrix, MessageCodeMatrix, size);
    }
    // The cut block at the end holds fewer than S bytes, so it never reaches position 0.
    if (pos < n)
        std::memcpy(iv + pos, MessageCodeMatrix + 1, static_cast<std::size_t>(n - pos));
}

} // namespace

void InitMessageKey(const TTervunData &Data, int32_t n, std::span<uint8_t, IVStreamBytes> IV) {
    const int32_t S = Data.MatrixSize;
    // An unset passphrase counts as the empty text.
    const char *passphrase1 = Data.Passphrase1 ? Data.Passphrase1 : "";
    const char *passphrase2 = Data.Passphrase2 ? Data.Passphrase2 : "";

    std::memcpy(KeyMatrix, Data.Matrix, sizeof KeyMatrix);
    CreateCodeMatrixA(passphrase2, KeyMatrix, PassphraseMatrix, S);
    CreateCodeMatrixA(passphrase1, PassphraseMatrix, PassphraseMatrix, S);
    std::memcpy(MessageCodeMatrix, PassphraseMatrix, sizeof MessageCodeMatrix);

    // The key text ties the key to the message length. Reserved up front so that no copy of it
    // is left behind by a reallocation.
    std::string key_text;
    key_text.reserve(2 * sizeof KeyMatrix + std::numeric_limits<int32_t>::digits10 + 1);
    key_text += PrintDigestA(MessageCodeMatrix, S);
    key_text += std::to_string(n);
    key_text += PrintDigestA(KeyMatrix, S);
    CreateCodeMatrixA(key_text.c_str(), KeyMatrix, MessageCodeMatrix, S);
    secure_wipe::Wipe(key_text);

    const int changes = PassphraseMatrix[PassphraseMatrix[0] >> 1] + 256;
    for (int step = 0; step < changes; ++step)
        ChangeCodeMatrix(KeyMatrix, MessageCodeMatrix, S);

    fill_iv_prefix(IV.data(), n, S);
}

std::string EncodeMessage(const TTervunData &Data, std::string_view Text) {
    // CBC_Crypt reads one IV byte per text byte.
    if (Text.size() > IVStreamBytes)
        throw std::length_error("message text longer than the IV stream");
    const auto n = static_cast<int32_t>(Text.size());

    // Room for the whole words that the word form of the keystream transforms past the text.
    WipedBuffer data(8 * static_cast<std::size_t>(ByteCryptWords(n)));
    std::memcpy(data.data(), Text.data(), Text.size());
    IVStreamUse iv(n);

    InitMessageKey(Data, n, iv.stream());
    CBC_Crypt(data.data(), iv.stream().data(), n);
    keystream_passes(Data, data.data(), n);
    DataShift_Encode(data.data(), n);

    const std::size_t groups = (Text.size() + 2) / 3;
    std::string armour(4 * groups + 2 * (4 * groups / Base64LineWidth), '\0');
    const int32_t written =
        Base64EncodeBinCR(data.data(), armour.data(), static_cast<uint32_t>(n), Base64LineWidth);
    armour.resize(static_cast<std::size_t>(written));
    return armour;
}

std::string DecodeMessage(const TTervunData &Data, std::string_view Block) {
    // The decoder's lengths are 32-bit; the frame's limit is far below this.
    if (Block.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() - 3))
        throw std::length_error("message block too long");
    const auto B = static_cast<uint32_t>(Block.size());

    // Three zero bytes behind the block complete a group begun among its last characters.
    std::string input(Block.size() + 3, '\0');
    std::memcpy(input.data(), Block.data(), Block.size());
    // Decoded bytes, the terminating zero and the words the keystream's word form touches.
    WipedBuffer output(3 * ((static_cast<std::size_t>(B) + 3) / 4) + 8);

    const int32_t n = Base64DecodeBinCR(input.data(), output.data(), B);
    if (static_cast<std::size_t>(n) > IVStreamBytes)
        throw std::length_error("message block decodes to more bytes than the IV stream holds");

    IVStreamUse iv(n);
    InitMessageKey(Data, n, iv.stream());
    DataShift_Decode(output.data(), n);
    CBC_Crypt(output.data(), iv.stream().data(), n);
    keystream_passes(Data, output.data(), n);

    output.data()[n] = 0;
    const auto *text = reinterpret_cast<const char *>(output.data());
    return std::string(text, std::strlen(text));
}

KeyMatrices LastKeyMatrices() {
    return {KeyMatrix, PassphraseMatrix, MessageCodeMatrix};
}

} // namespace message_cipher
