/*
 * Lets the user pick files and erases each in turn through FileEraser, using the pass count chosen
 * on the slider, with an overall and a per-file picture bar. Files holds the real paths while the
 * memo shows one sanitised line per path; the erase loop removes the first of each together, so
 * they stay in step. During a run the loop pumps events so that the abort button can set
 * AbortRequest, and WipeTimer redraws the per-file fill from FileProgress. EnableButtons locks the
 * frame's controls, and the main window's side menu through window_link, while a run lasts.
 */
#include "frames/frame_wipe.h"

#include "frames/window_link.h"
#include "logic/constants.h"
#include "logic/lang_texts.h"
#include "logic/text_convert.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/timing.h"
#include "trvcore.h"
#include "ui_frame_wipe.h"

#include <QTextBlock>
#include <QTextCursor>

#include <cmath>
#include <string>
#include <utility>

namespace frame_wipe {

// Works on a copy, one UTF-16 unit at a time, so the line has exactly as many units as the path
// and nothing is dropped, only replaced.
QString DisplayLine(const QString &Path) {
    QString Line = Path;
    for (QChar &Char : Line) {
        const QChar::Category Category = Char.category();
        // The text widget also ends a block at its frame marks U+FDD0 and U+FDD1.
        if (Category == QChar::Other_Control || Category == QChar::Separator_Line ||
            Category == QChar::Separator_Paragraph || Char.unicode() == 0xFDD0 ||
            Char.unicode() == 0xFDD1)
            Char = QChar::ReplacementCharacter;
    }
    return Line;
}

} // namespace frame_wipe

namespace {

// The main window's caption as UTF-16, for this frame's message boxes.
std::u16string Caption() {
    return text_convert::ToUtf16(constants::_caption);
}

void SetWidth(QWidget *Widget, int Width) {
    Widget->resize(Width, Widget->height());
}

} // namespace

TFrame_Wipe::TFrame_Wipe(QWidget *Parent)
    : TFrame(Parent), ui(std::make_unique<Ui::TFrame_Wipe>()) {
    ui->setupUi(this);
    // The frame's own form has 100 ms; the main window's form sets the 1000 ms in use.
    WipeTimer.setInterval(100);

    // German defaults for the dialog's fields; they apply until a language module's texts replace
    // them.
    OD_Dateien.Title = QStringLiteral("Datei(en) zum Löschen auswählen");
    OD_Dateien.InitialDir = QStringLiteral("/");
    OD_Dateien.DefaultExt = QStringLiteral(".*");
    // Sets the dialog's filter and the accessible names before the dialog is first used.
    ShowProgramTexts();

    connect(ui->B_SelDateien, &QPushButton::clicked, this,
            [this] { B_SelDateienClick(ui->B_SelDateien); });
    connect(ui->B_WipeFile, &QPushButton::clicked, this,
            [this] { B_WipeFileClick(ui->B_WipeFile); });
    connect(ui->B_Abbruch, &QPushButton::clicked, this, [this] { B_AbbruchClick(ui->B_Abbruch); });
    connect(ui->TrackBar, &QSlider::valueChanged, this, [this] { TrackBarChange(ui->TrackBar); });
    connect(&WipeTimer, &QTimer::timeout, this, [this] { WipeTimerTimer(&WipeTimer); });
}

TFrame_Wipe::~TFrame_Wipe() = default;

void TFrame_Wipe::ApplyTexts() {
    using namespace lang_texts;
    // The prefix twice: the label's caption, then the kept copy.
    ApplyLangTexts({
        {SelectFilesButton, ui->B_SelDateien},
        {EraseFilesButton, ui->B_WipeFile},
        TextTarget::Kept(PassCountPattern),
        {CurrentFilePrefix, ui->L_Aktuelle_Datei},
        TextTarget::Kept(CurrentFilePrefix),
        {EraseCancelButton, ui->B_Abbruch},
        {EraseDialogTitle, OD_Dateien.Title},
    });
}

void TFrame_Wipe::ShowProgramTexts() {
    OD_Dateien.Filter = platform::NameFilters(lang_texts::ProgramText(lang_texts::EraseFilter));
    NameControl(ui->M_DateiListe, lang_texts::EraseListName);
    NameControl(ui->TrackBar, lang_texts::PassCountName);
}

void TFrame_Wipe::SetProgressPictures(const QString &Bar, const QString &Fill) {
    ui->I_ProgressBar_All->setPicture(Bar);
    ui->I_Progress_All->setPicture(Fill);
    ui->I_ProgressBar_File->setPicture(Bar);
    ui->I_Progress_File->setPicture(Fill);
}

// Files keeps the raw paths and the memo only their display lines, joined by single line feeds.
// This gives one text block per entry, which the erase loop's removal of the first block relies
// on.
void TFrame_Wipe::SetFileList(QStringList Paths) {
    Files = std::move(Paths);
    QStringList Lines;
    Lines.reserve(Files.size());
    for (const QString &Path : std::as_const(Files))
        Lines << frame_wipe::DisplayLine(Path);
    ui->M_DateiListe->setPlainText(Lines.join(QLatin1Char('\n')));
}

void TFrame_Wipe::B_SelDateienClick(QObject *) {
    // A cancelled dialog leaves the current list and buttons as they are.
    if (!OD_Dateien.Execute(this))
        return;
    // An undecodable name would erase its look-alike or nothing: such files are left out.
    QStringList Usable;
    QStringList Refused;
    for (const QString &Path : std::as_const(OD_Dateien.Files))
        (HasUndecodableName(Path) ? Refused : Usable) << Path;
    if (!Refused.isEmpty()) {
        for (QString &Path : Refused)
            Path = frame_wipe::DisplayLine(Path);
        platform::MessageBox(this, UndecodableNamesMessage(Refused), Caption(),
                             platform::MB_OK | platform::MB_ICONERROR);
    }
    // If every chosen name was refused, the earlier list stays in place.
    if (Usable.isEmpty())
        return;
    SetFileList(Usable);
    ui->B_WipeFile->setEnabled(true);
}

void TFrame_Wipe::B_WipeFileClick(QObject *) {
    using namespace lang_texts;
    constexpr unsigned Question = platform::MB_YESNO | platform::MB_ICONQUESTION;
    Ui::TFrame_Wipe &F = *ui;

    // Reset before the question, so the per-file fill starts from zero when the timer starts.
    FileProgress = 0;
    if (platform::MessageBox(this, LangMessage(EraseQuestion), Caption(), Question) ==
        platform::IDNO)
        return;

    EnableButtons(false);
    WipeTimer.start();

    const qsizetype Count = Files.size();
    // Count is fixed at the start, and the loop also stops if Files runs empty, so it never reads
    // front() of an empty list.
    for (qsizetype I = 0; I < Count && !Files.isEmpty(); ++I) {
        F.L_Aktuelle_Datei->setText(QString::fromStdString(LangMessageA(CurrentFilePrefix)) +
                                    QLatin1Char(' ') + frame_wipe::DisplayLine(Files.front()));
        // Repaints the label and delivers pending clicks; this is where an abort click gets
        // through to set AbortRequest.
        platform::ProcessMessages();

        if (AbortRequest != 0) {
            const int Answer =
                platform::MessageBox(this, LangMessage(StopEraseQuestion), Caption(), Question);
            // Cleared for either answer, so answering No carries on and a later click asks again.
            AbortRequest = 0;
            if (Answer == platform::IDYES) {
                WipeTimer.stop();
                SetWidth(F.I_Progress_All, 0);
                SetWidth(F.I_Progress_File, 0);
                EnableButtons(true);
                break;
            }
        }

        const std::u16string Path = Files.front().toStdU16String();
        const int32_t Result = FileEraser(Path.c_str(), PassCount, &FileProgress);
        // Any result code other than the three named ones is reported as EraseFailed; the loop
        // goes on with the next file in every case.
        if (Result != TRV_ERASE_OK)
            window_link::Fehler(Result == TRV_ERASE_NOT_FOUND      ? fehler::FileNotFound
                                : Result == TRV_ERASE_DENIED       ? fehler::FileNotAccessible
                                : Result == TRV_ERASE_KEEPS_COPIES ? fehler::EraseKeepsCopies
                                                                   : fehler::EraseFailed);

        // Progress counts files, not bytes: with 4 files, after the second (I = 1) Percent is 50,
        // so a bar 200 px wide gets a 100 px fill.
        const double Percent = double(I + 1) * 100.0 / double(Count);
        SetWidth(F.I_Progress_All,
                 int(std::trunc(Percent * double(F.I_ProgressBar_All->width()) / 100.0)));

        // The line goes whatever the result: a failed file is not tried again.
        Files.removeFirst();
        // Selects from the start of the memo to the start of the second block, taking the first
        // line and its line feed. For the last line NextBlock fails, so the selection runs to the
        // end.
        QTextCursor Cursor(F.M_DateiListe->document());
        Cursor.movePosition(QTextCursor::Start);
        if (!Cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor))
            Cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        Cursor.removeSelectedText();
    }

    // Shows the overall bar full and holds it for half a second before both fills are cleared.
    SetWidth(F.I_Progress_All, F.I_ProgressBar_All->width());
    platform::ProcessMessages();
    platform::Sleep(500);
    WipeTimer.stop();
    SetWidth(F.I_Progress_All, 0);
    SetWidth(F.I_Progress_File, 0);
    EnableButtons(true);
}

// Only sets the flag; the running loop looks at it after its next event pump, before the next
// file.
void TFrame_Wipe::B_AbbruchClick(QObject *) {
    AbortRequest = 1;
}

// A position outside the table leaves PassCount unchanged; position 2, for example, gives 10
// passes. The label is redrawn either way, from the kept pattern with PassCount in place of %s.
void TFrame_Wipe::TrackBarChange(QObject *) {
    const int Position = ui->TrackBar->value();
    if (Position >= 0 && Position < int(frame_wipe::WipePassCounts.size()))
        PassCount = frame_wipe::WipePassCounts[std::size_t(Position)];
    ui->L_WipeInfo->setText(QString::fromStdString(lang_texts::FormatLangText(
        lang_texts::LangMessageA(lang_texts::PassCountPattern), std::to_string(PassCount))));
}

void TFrame_Wipe::WipeTimerTimer(QObject *) {
    // The product is taken in 64 bits before dividing by 100: a 300 px bar at 45 % gives a 135 px
    // fill.
    const int64_t Scaled = int64_t(ui->I_ProgressBar_File->width()) * FileProgress;
    SetWidth(ui->I_Progress_File, int(std::trunc(double(Scaled) / 100.0)));
}

// The abort button is always the opposite of the others; an empty list keeps the erase button
// disabled even when Value is true.
void TFrame_Wipe::EnableButtons(bool Value) {
    Ui::TFrame_Wipe &F = *ui;
    F.B_Abbruch->setEnabled(!Value);
    F.B_SelDateien->setEnabled(Value);
    F.B_WipeFile->setEnabled(Value);
    F.TrackBar->setEnabled(Value);
    if (Files.isEmpty())
        F.B_WipeFile->setEnabled(false);
    window_link::EnableButtons(Value);
}

void TFrame_Wipe::FrameResize(QObject *Sender) {
    const int CW = width();
    const int CH = height();
    Ui::TFrame_Wipe &F = *ui;
    // The memo leaves 230 px at the bottom for the panel, and the panel starts right under it at
    // full width.
    F.M_DateiListe->resize(CW - F.M_DateiListe->x() - 5, CH - 230);
    F.Panel->setGeometry(F.Panel->x(), F.M_DateiListe->y() + F.M_DateiListe->height(), CW,
                         F.Panel->height());
    // With a frame 800 px wide and a slider 200 px wide, the slider goes to x 300; the labels and
    // bars below line up with that left edge.
    F.TrackBar->move(Round(CW * 0.5 - F.TrackBar->width() * 0.5), F.TrackBar->y());
    const int Left = F.TrackBar->x();
    for (QWidget *Widget : std::initializer_list<QWidget *>{
             F.L_WipeInfo, F.L_Aktuelle_Datei, F.I_ProgressBar_All, F.I_Progress_All,
             F.I_ProgressBar_File, F.I_Progress_File})
        Widget->move(Left, Widget->y());
    // The labels reach to the frame's right edge, so long texts are cut only there.
    for (QWidget *Label : {F.L_WipeInfo, F.L_Aktuelle_Datei})
        SetWidth(Label, std::max(CW - Left - 5, 0));
    F.B_Abbruch->move(Round(CW * 0.5 - F.B_Abbruch->width() * 0.5), F.B_Abbruch->y());
    // Redraws the pass-count label after the layout has changed.
    TrackBarChange(Sender);
}
