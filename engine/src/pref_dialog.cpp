/*
 * Builds the modal settings dialog from a SettingsValues record and returns an edited copy of it.
 * The constructor fills each widget from the record and keeps the matrix bytes in a member of
 * their own, which only the standard button and a loaded file replace. values() starts from the
 * initial record and overwrites only the fields shown here, so any others pass through unchanged.
 * run_pref_dialog reads the settings, runs the dialog, and writes the result back only on OK.
 */
#include "pref_dialog.h"

#include "engine_language.h"
#include "key_derivation.h"
#include "text_convert.h"

#include <sodium.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tervun_engine {

namespace {

QString text(Sentence id, std::initializer_list<std::string_view> args = {}) {
    // Wraps say() for Qt: the sentence arrives as a std::string and is read into a QString as
    // UTF-8.
    return QString::fromStdString(say(id, args));
}

QString from_u16(const std::u16string &text) {
    // The explicit length keeps every character, including any embedded zero characters.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string to_u16(const QString &text) {
    return text.toStdU16String();
}

// The record's bytes as the user sees them, and back: untouched texts keep their exact bytes.
std::string passphrase_bytes(const QLineEdit *edit, const std::string &original) {
    // The original is decoded the same way passphrase_edit filled the field, so an untouched field
    // compares equal even when its bytes are not valid UTF-8; such bytes show as U+FFFD and would
    // not survive re-encoding.
    const QString shown = edit->text();
    if (shown == QString::fromUtf8(original.data(), static_cast<qsizetype>(original.size())))
        return original;
    const QByteArray utf8 = shown.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

QLineEdit *passphrase_edit(const std::string &bytes, const char *name) {
    // The field starts masked and has no parent until the form layout places it in the dialog.
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return edit;
}

} // namespace

PrefDialog::PrefDialog(QWidget *parent, const SettingsValues &initial)
    : QDialog(parent), initial_(initial), matrix_(initial.matrix) {
    setObjectName(QStringLiteral("TervunPrefDialog"));
    setWindowTitle(text(Sentence::dialog_title));
    setModal(true);

    passphrase1_ = passphrase_edit(initial.passphrase1, "E_Passphrase1");
    passphrase2_ = passphrase_edit(initial.passphrase2, "E_Passphrase2");
    show_passphrases_ = new QCheckBox(text(Sentence::show_passphrases));
    show_passphrases_->setObjectName(QStringLiteral("CB_ShowPassphrases"));
    connect(show_passphrases_, &QCheckBox::toggled, this, [this](bool shown) {
        const auto mode = shown ? QLineEdit::Normal : QLineEdit::Password;
        passphrase1_->setEchoMode(mode);
        passphrase2_->setEchoMode(mode);
    });

    // The name is free text: editing it does not change matrix_, which only the two buttons below
    // replace.
    matrix_name_ = new QLineEdit(from_u16(initial.matrix_name));
    matrix_name_->setObjectName(QStringLiteral("E_MatrixName"));
    matrix_info_ = new QLabel;
    matrix_info_->setObjectName(QStringLiteral("L_MatrixInfo"));
    auto *standard = new QPushButton(text(Sentence::standard_matrix));
    standard->setObjectName(QStringLiteral("B_StandardMatrix"));
    // Return in a passphrase field must mean OK, not "replace the matrix".
    standard->setAutoDefault(false);
    connect(standard, &QPushButton::clicked, this, [this] {
        // Replaces only the working copy; nothing reaches the caller until values() is read after
        // OK.
        matrix_ = kStandardMatrix;
        matrix_name_->setText(QString::fromUtf16(kStandardMatrixName));
        show_matrix_info();
    });
    auto *load = new QPushButton(text(Sentence::load_matrix_button));
    load->setObjectName(QStringLiteral("B_LoadMatrix"));
    load->setAutoDefault(false);
    connect(load, &QPushButton::clicked, this, [this] { load_matrix(); });
    auto *matrix_buttons = new QHBoxLayout;
    matrix_buttons->addWidget(matrix_info_, 1);
    matrix_buttons->addWidget(standard);
    matrix_buttons->addWidget(load);

    cipher_rounds_ = new QSpinBox;
    cipher_rounds_->setObjectName(QStringLiteral("SE_CipherRounds"));
    // setValue clamps to this range, so a stored value outside it comes back clamped from values()
    // even if the user changes nothing.
    cipher_rounds_->setRange(kCipherRoundsMin, kCipherRoundsMax);
    cipher_rounds_->setValue(initial.cipher_rounds);

    matrix_size_ = new QComboBox;
    matrix_size_->setObjectName(QStringLiteral("CB_MatrixSize"));
    for (int32_t size : kMatrixSizes)
        matrix_size_->addItem(QString::number(size), size);
    // If initial.matrix_size is not in kMatrixSizes, findData gives -1 and the box shows no
    // selection; values() then reads an invalid QVariant, and toInt turns it into 0 until the user
    // picks a size.
    matrix_size_->setCurrentIndex(matrix_size_->findData(initial.matrix_size));

    use_mmx_ = new QCheckBox(text(Sentence::use_mmx));
    use_mmx_->setObjectName(QStringLiteral("CB_UseMMX"));
    use_mmx_->setChecked(initial.use_mmx != 0);

    strength_ = new QSpinBox;
    strength_->setObjectName(QStringLiteral("SE_EngineParam2"));
    strength_->setRange(kStrengthMin, kStrengthMax);
    strength_->setValue(initial.strength);
    strength_info_ = new QLabel;
    strength_info_->setObjectName(QStringLiteral("L_StrengthInfo"));
    // Keeps the label in step with the spin box; the call at the end of the constructor fills it
    // for the initial value.
    connect(strength_, &QSpinBox::valueChanged, this, [this] { show_strength_info(); });
    auto *strength_row = new QHBoxLayout;
    strength_row->addWidget(strength_);
    strength_row->addWidget(strength_info_, 1);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Passphrase 1"), passphrase1_);
    form->addRow(QStringLiteral("Passphrase 2"), passphrase2_);
    form->addRow(QString(), show_passphrases_);
    form->addRow(QStringLiteral("Matrix"), matrix_name_);
    form->addRow(QString(), matrix_buttons);
    form->addRow(text(Sentence::cipher_rounds), cipher_rounds_);
    form->addRow(text(Sentence::matrix_size), matrix_size_);
    form->addRow(QString(), use_mmx_);
    form->addRow(text(Sentence::key_derivation_strength), strength_row);

    auto *buttons = new QDialogButtonBox;
    auto *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("B_OK"));
    ok->setDefault(true);
    auto *cancel = buttons->addButton(text(Sentence::cancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("B_Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Installing the layout on the dialog makes the dialog the parent of every widget created
    // above without one, so they are deleted with it.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    show_matrix_info();
    show_strength_info();
}

PrefDialog::~PrefDialog() {
    // Only this copy of the matrix is wiped; the copy returned by values() belongs to the caller.
    sodium_memzero(matrix_.data(), matrix_.size());
}

SettingsValues PrefDialog::values() const {
    SettingsValues v = initial_;
    v.passphrase1 = passphrase_bytes(passphrase1_, initial_.passphrase1);
    v.passphrase2 = passphrase_bytes(passphrase2_, initial_.passphrase2);
    v.matrix_name = to_u16(matrix_name_->text());
    v.cipher_rounds = cipher_rounds_->value();
    v.matrix_size = matrix_size_->currentData().toInt();
    v.use_mmx = use_mmx_->isChecked() ? 1 : 0;
    v.strength = strength_->value();
    v.matrix = matrix_;
    return v;
}

void PrefDialog::show_matrix_info() {
    matrix_info_->setText(text(Sentence::fingerprint, {matrix_fingerprint(matrix_)}));
}

void PrefDialog::show_strength_info() {
    const KdfParams p = kdf_params_for_strength(strength_->value());
    // The memory limit is shown in MiB by integer division, so 262144 KiB shows as 256.
    strength_info_->setText(text(Sentence::strength_info, {std::to_string(p.opslimit),
                                                           std::to_string(p.memlimit_kib / 1024)}));
}

void PrefDialog::load_matrix() {
    const QString path =
        QFileDialog::getOpenFileName(this, text(Sentence::load_matrix_title), QStringLiteral("/"));
    if (path.isEmpty())
        return;
    std::string error;
    const auto loaded = load_matrix_file(path.toStdString(), error);
    // On failure the message from load_matrix_file is shown, and matrix_ and its name stay as they
    // were.
    if (!loaded) {
        QMessageBox::information(this, windowTitle(), QString::fromStdString(error));
        return;
    }
    matrix_ = *loaded;
    // Only the file name, without its folder, becomes the matrix name.
    matrix_name_->setText(QFileInfo(path).fileName());
    show_matrix_info();
}

bool run_pref_dialog(QWidget *parent, TTervunData &data, SettingsTextStore &store) {
    PrefDialog dialog(parent, read_settings(data));
    // Cancel or closing the window leaves data untouched; store.write runs only after OK.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    store.write(dialog.values(), data);
    return true;
}

} // namespace tervun_engine
