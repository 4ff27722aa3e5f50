#include "message_cipher.h"

#include "secure_wipe.h"
#include "trvcore.h"

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace message_cipher {

uint8_t KeyMatrix[1024];
uint8_t PassphraseMatrix[1024];
uint8_t MessageCodeMatrix[1024];

namespace {

// A heap buffer of one operation; it may hold key stream or plaintext, so it is wiped when
// released.
class WipedBuffer {
public:
    explicit WipedBuffer(std::size_t size)
        : size_(size), bytes_(std::make_unique_for_overwrite<uint8_t[]>(size)) {}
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

std::span<uint8_t, IVStreamBytes> iv_span(WipedBuffer &iv) {
    return std::span<uint8_t, IVStreamBytes>(iv.data(), IVStreamBytes);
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

    CBC_Init_IV(IV.data(), KeyMatrix, MessageCodeMatrix, S);
}

std::string EncodeMessage(const TTervunData &Data, std::string_view Text) {
    // CBC_Crypt reads one IV byte per text byte.
    if (Text.size() > IVStreamBytes)
        throw std::length_error("message text longer than the IV stream");
    const auto n = static_cast<int32_t>(Text.size());

    // Room for the whole words that the word form of the keystream transforms past the text.
    WipedBuffer data(8 * static_cast<std::size_t>(ByteCryptWords(n)));
    std::memset(data.data(), 0, data.size());
    std::memcpy(data.data(), Text.data(), Text.size());
    WipedBuffer iv(IVStreamBytes);

    InitMessageKey(Data, n, iv_span(iv));
    CBC_Crypt(data.data(), iv.data(), n);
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
    std::memset(output.data(), 0, output.size());

    const int32_t n = Base64DecodeBinCR(input.data(), output.data(), B);
    if (static_cast<std::size_t>(n) > IVStreamBytes)
        throw std::length_error("message block decodes to more bytes than the IV stream holds");

    WipedBuffer iv(IVStreamBytes);
    InitMessageKey(Data, n, iv_span(iv));
    DataShift_Decode(output.data(), n);
    CBC_Crypt(output.data(), iv.data(), n);
    keystream_passes(Data, output.data(), n);

    output.data()[n] = 0;
    const auto *text = reinterpret_cast<const char *>(output.data());
    return std::string(text, std::strlen(text));
}

} // namespace message_cipher
