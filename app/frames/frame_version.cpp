/*
 * Shows the version text the caller passes in a label, and the usage terms of the applied language
 * in a read-only memo below it, and stacks the two on resize.
 */
#include "frames/frame_version.h"

#include "logic/lang_texts.h"
#include "ui_frame_version.h"

TFrame_Version::TFrame_Version(QWidget *Parent)
    : TFrame(Parent), ui(std::make_unique<Ui::TFrame_Version>()) {
    ui->setupUi(this);
    // The usage terms are fixed; the memo is read-only and shows no text cursor.
    ui->M_Lizenz->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ShowUsageTerms();
}

void TFrame_Version::ShowUsageTerms() {
    ui->M_Lizenz->setPlainText(
        QString::fromStdU16String(lang_texts::ProgramTextW(lang_texts::UsageTerms)));
    NameControl(ui->M_Lizenz, lang_texts::UsageTermsName);
}

void TFrame_Version::ShowVersion(const QString &Text) {
    ui->L_Version->setText(Text);
}

TFrame_Version::~TFrame_Version() = default;

void TFrame_Version::FrameResize(QObject *) {
    const int CW = width();
    const int CH = height();
    QLabel *Version = ui->L_Version;
    // The label keeps its left edge and ends 5 px short of the frame's right edge, so a frame 600
    // wide with the label at x 10 gives it 585 px; the memo sits 5 px below it.
    Version->setGeometry(Version->x(), Version->y(), CW - Version->x() - 5, 200);
    QPlainTextEdit *Lizenz = ui->M_Lizenz;
    const int Top = Version->y() + Version->height() + 5;
    Lizenz->setGeometry(Lizenz->x(), Top, Version->width(), CH - Top - 5);
}
