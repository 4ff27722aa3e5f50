// The engine's settings dialog (TervunPrefDialog).
#ifndef TERVUN_ENGINE_PREF_DIALOG_H
#define TERVUN_ENGINE_PREF_DIALOG_H

#include "settings_values.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tervun_engine {

class PrefDialog : public QDialog {
public:
    PrefDialog(QWidget *parent, const SettingsValues &initial);
    ~PrefDialog() override;
    // What the dialog shows now; texts the user did not touch keep their original bytes.
    SettingsValues values() const;

private:
    void show_matrix_info();
    void show_strength_info();
    void load_matrix();

    SettingsValues initial_;
    std::array<uint8_t, kMatrixBytes> matrix_{};
    QLineEdit *passphrase1_ = nullptr;
    QLineEdit *passphrase2_ = nullptr;
    QCheckBox *show_passphrases_ = nullptr;
    QLineEdit *matrix_name_ = nullptr;
    QLabel *matrix_info_ = nullptr;
    QSpinBox *cipher_rounds_ = nullptr;
    QComboBox *matrix_size_ = nullptr;
    QCheckBox *use_mmx_ = nullptr;
    QSpinBox *strength_ = nullptr;
    QLabel *strength_info_ = nullptr;
};

// Shows the dialog modal to parent (may be null); on OK writes the eight settings fields of data
// with texts from store and returns true; on Cancel changes nothing.
bool run_pref_dialog(QWidget *parent, TTervunData &data, SettingsTextStore &store);

} // namespace tervun_engine

#endif
