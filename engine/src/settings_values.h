// The eight settings fields of the engine record, as the settings dialog reads and writes them.
#ifndef TERVUN_ENGINE_SETTINGS_VALUES_H
#define TERVUN_ENGINE_SETTINGS_VALUES_H

#include "secure_memory.h"
#include "standard_matrix.h"

#include <tervun_data.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tervun_engine {

inline constexpr int32_t kCipherRoundsMin = 1;
inline constexpr int32_t kCipherRoundsMax = 100;
inline constexpr std::array<int32_t, 4> kMatrixSizes = {128, 256, 512, 1024};

struct SettingsValues {
    std::string passphrase1; // bytes, as the record holds them
    std::string passphrase2;
    std::u16string matrix_name;
    int32_t cipher_rounds = 1;
    int32_t matrix_size = 128;
    int32_t use_mmx = 0;
    int32_t strength = 5;
    std::array<uint8_t, kMatrixBytes> matrix{};

    SettingsValues() = default;
    SettingsValues(const SettingsValues &) = default;
    SettingsValues &operator=(const SettingsValues &) = default;
    ~SettingsValues();
};

// The record's eight fields; null texts read as empty. Values the dialog cannot show are brought
// into its ranges (a matrix size outside the four counts as 128, as in the cipher library).
SettingsValues read_settings(const TTervunData &data);

// Texts handed out through records: each record's stay valid until that record's next write.
class SettingsTextStore {
public:
    // Writes the eight fields into data; the three texts point into this store.
    void write(const SettingsValues &values, TTervunData &data);

private:
    struct Texts {
        SecureBytes passphrase1;
        SecureBytes passphrase2;
        std::u16string matrix_name;
    };
    std::map<const TTervunData *, Texts> texts_;
};

// A matrix file holds exactly the 1024 matrix bytes; nullopt with a German text otherwise.
std::optional<std::array<uint8_t, kMatrixBytes>> load_matrix_file(const std::string &path,
                                                                  std::string &error);

// A short hex tag of a matrix, so the user can tell two matrices apart without seeing them.
std::string matrix_fingerprint(const std::array<uint8_t, kMatrixBytes> &matrix);

} // namespace tervun_engine

#endif
