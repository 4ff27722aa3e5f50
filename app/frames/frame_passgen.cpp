#include "frames/frame_passgen.h"

#include "frames/window_link.h"
#include "logic/secure_wipe.h"
#include "platform/message_queue.h"
#include "platform/secure_random.h"
#include "platform/timing.h"
#include "ui_frame_passgen.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QMimeData>

TFrame_PGen::TFrame_PGen(QWidget *Parent)
    : TFrame(Parent), ui(std::make_unique<Ui::TFrame_PGen>()) {
    ui->setupUi(this);
    // "Courier New" at a character height of 16 pixels, else a metric twin or the system's
    // fixed-pitch font.
    QFont Font;
    Font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("Nimbus Mono PS"), QStringLiteral("monospace")});
    Font.setStyleHint(QFont::TypeWriter);
    Font.setFixedPitch(true);
    Font.setPixelSize(16);
    ui->M_Passwort->setFont(Font);
    // A password reads best unbroken by word rules: fill every line.
    ui->M_Passwort->setWordWrapMode(QTextOption::WrapAnywhere);
    ShowProgramTexts();

    connect(ui->B_Generate, &QPushButton::clicked, this,
            [this] { B_GenerateClick(ui->B_Generate); });
    connect(ui->SB_Clipboard, &QToolButton::clicked, this,
            [this] { SB_ClipboardClick(ui->SB_Clipboard); });
    for (QCheckBox *Box : {ui->CB_lowerCase, ui->CB_upperCase, ui->CB_numbers, ui->CB_specialChars})
        connect(Box, &QCheckBox::stateChanged, this, [this, Box] { CB_lowerCaseChange(Box); });
}

TFrame_PGen::~TFrame_PGen() {
    // The password can be drawn again from these.
    secure_wipe::Wipe(SeedText);
    secure_wipe::Wipe(RandomBuffer);
}

void TFrame_PGen::ApplyTexts() {
    using namespace lang_texts;
    ApplyLangTexts({
        {SimilarCharactersBox, ui->CB_Similar},
        {CharacterCountLabel, ui->L_Count},
        {GenerateButton, ui->B_Generate},
    });
}

void TFrame_PGen::ShowProgramTexts() {
    NamePicture(ui->SB_Clipboard, QString::fromStdU16String(
                                      lang_texts::ProgramTextW(lang_texts::ClipboardButtonHint)));
    NameControl(ui->M_Passwort, lang_texts::PasswordName);
}

password_gen::TClasses TFrame_PGen::Classes() const {
    return {ui->CB_lowerCase->isChecked(), ui->CB_upperCase->isChecked(),
            ui->CB_numbers->isChecked(), ui->CB_specialChars->isChecked(),
            ui->CB_Similar->isChecked()};
}

void TFrame_PGen::B_GenerateClick(QObject *) {
    // Without a class no try could ever succeed; the button is disabled then.
    if (!password_gen::AnyClass(Classes()))
        return;

    setEnabled(false);
    window_link::EnableButtons(false);
    platform::ProcessMessages();

    PerfCounter = 0;
    std::string Password;

    const password_gen::TSeedSources Sources{
        [] { return platform::PerformanceCounter(); },
        [](std::span<uint8_t> Bytes) { return platform::SecureRandom(Bytes); }};
    // When the random source fails no password is made: the memo is emptied.
    if (password_gen::SeedRandomBuffer(RandomBuffer, SeedText, PerfCounter, Sources)) {
        while (!Generate_Password(Password))
            platform::ProcessMessages();
    }

    QString Shown = QString::fromLatin1(Password.data(), qsizetype(Password.size()));
    secure_wipe::Wipe(Password);
    ui->M_Passwort->setPlainText(Shown);
    secure_wipe::Wipe(Shown);
    setEnabled(true);
    window_link::EnableButtons(true);
    platform::ProcessMessages();
}

bool TFrame_PGen::Generate_Password(std::string &Password) {
    ui->M_Passwort->clear();
    return password_gen::Generate_Password(RandomBuffer, Classes(), ui->SE_Count->value(),
                                           Password);
}

void TFrame_PGen::CB_lowerCaseChange(QObject *) {
    ui->B_Generate->setEnabled(password_gen::AnyClass(Classes()));
}

void TFrame_PGen::SB_ClipboardClick(QObject *) {
    auto Data = std::make_unique<QMimeData>();
    Data->setText(ui->M_Passwort->toPlainText());
    // Clipboard managers keep no history of data marked so.
    Data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(Data.release());
}

void TFrame_PGen::FrameResize(QObject *) {
    const int CW = width();
    const int CH = height();
    Ui::TFrame_PGen &F = *ui;
    F.M_Passwort->resize(CW - F.M_Passwort->x() - 5, CH - F.M_Passwort->y() - 100);
    // The button and the label follow their captions, which a language module may change.
    F.B_Generate->resize(F.B_Generate->sizeHint().width(), F.B_Generate->height());
    F.SB_Clipboard->move(F.B_Generate->x() + F.B_Generate->width() + 20, F.SB_Clipboard->y());
    F.L_Count->resize(F.L_Count->sizeHint().width(), F.L_Count->height());
    F.SE_Count->move(F.L_Count->x() + F.L_Count->width() + 10, F.SE_Count->y());
}
