#include "frames/frame_trvmsg.h"

#include "frames/crypt_frame.h"
#include "frames/window_link.h"
#include "logic/constants.h"
#include "logic/lang_texts.h"
#include "logic/message_cipher.h"
#include "logic/secure_wipe.h"
#include "logic/text_convert.h"
#include "platform/message_box.h"
#include "ui_frame_trvmsg.h"

#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringView>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace {

// The longest text that is encrypted, in UTF-8 bytes.
constexpr std::size_t MaxMessageBytes = 2'000'000;
// The Base64 length of MaxMessageBytes without line breaks; a block is measured against it as
// if it held none.
constexpr int64_t MaxBlockBase64 = 2'666'668;

// Lines of the memo as the handlers see them: the document's blocks, and the line breaks that
// Shift+Return puts inside a block. Everything else, no-break spaces included, stays as typed.
bool IsLineBreak(QChar C) {
    return C == QChar::ParagraphSeparator || C == QChar::LineSeparator;
}

// A memo that holds no character has no line; any other has one more than its line breaks.
std::vector<QStringView> SplitLines(QStringView Text) {
    std::vector<QStringView> Lines;
    if (Text.isEmpty())
        return Lines;
    qsizetype Start = 0;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        if (IsLineBreak(Text[I])) {
            Lines.push_back(Text.sliced(Start, I - Start));
            Start = I + 1;
        }
    }
    Lines.push_back(Text.sliced(Start));
    return Lines;
}

// Without its leading and trailing blanks and control characters (codes 32 and below).
QStringView TrimControls(QStringView Line) {
    qsizetype First = 0;
    qsizetype Last = Line.size();
    while (First < Last && Line[First].unicode() <= 32)
        ++First;
    while (Last > First && Line[Last - 1].unicode() <= 32)
        --Last;
    return Line.sliced(First, Last - First);
}

// The lines joined by Separator, nothing after the last.
QString JoinLines(std::span<const QStringView> Lines, QStringView Separator) {
    qsizetype Size = 0;
    for (QStringView Line : Lines)
        Size += Line.size() + Separator.size();
    QString Joined;
    Joined.reserve(Size);
    for (std::size_t I = 0; I < Lines.size(); ++I) {
        if (I != 0)
            Joined += Separator;
        Joined += Lines[I];
    }
    return Joined;
}

// The memo's text as it is encrypted and searched: its raw characters, so that no-break spaces
// are not turned into blanks.
QString MemoText(const QPlainTextEdit &Memo) {
    return Memo.document()->toRawText();
}

void ShowError(uint8_t Code) {
    window_link::Fehler(Code);
}

// The memo's whole text replaced as one step that Undo takes back, so that a decryption with
// the wrong passphrase loses nothing. (setPlainText empties the undo history.)
void ReplaceUndoable(QPlainTextEdit &Memo, const QString &Text) {
    QTextCursor Cursor(Memo.document());
    Cursor.beginEditBlock();
    Cursor.select(QTextCursor::Document);
    Cursor.insertText(Text);
    Cursor.endEditBlock();
    Memo.moveCursor(QTextCursor::Start);
}

} // namespace

TFrame_TervunMSG::TFrame_TervunMSG(QWidget *Parent)
    : TFrame(Parent), ui(std::make_unique<Ui::TFrame_TervunMSG>()) {
    ui->setupUi(this);
    ShowProgramTexts();

    // Courier at 13 pixels, or the closest fixed-pitch face, so that Base64 lines line up.
    QFont Font(QStringLiteral("Courier"));
    Font.setPixelSize(13);
    Font.setStyleHint(QFont::TypeWriter);
    Font.setFixedPitch(true);
    ui->MNachricht->setFont(Font);
    QPalette Palette = ui->MNachricht->palette();
    for (QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive})
        Palette.setColor(Group, QPalette::Text, Qt::black);
    ui->MNachricht->setPalette(Palette);

    connect(ui->B_Clear, &QPushButton::clicked, this, [this] { B_ClearClick(ui->B_Clear); });
    connect(ui->B_Encode, &QPushButton::clicked, this, [this] { B_EncodeClick(ui->B_Encode); });
    connect(ui->B_Decode, &QPushButton::clicked, this, [this] { B_DecodeClick(ui->B_Decode); });
    connect(ui->B_Einstellungen, &QPushButton::clicked, this,
            [this] { B_EinstellungenClick(ui->B_Einstellungen); });
}

TFrame_TervunMSG::~TFrame_TervunMSG() {
    // The pointer form holds a copy of the key matrix.
    secure_wipe::Wipe(&EngineData, sizeof EngineData);
}

void TFrame_TervunMSG::ApplyTexts() {
    using namespace lang_texts;
    ApplyLangTexts({
        {MessageClearButton, ui->B_Clear},
        {MessageEncryptButton, ui->B_Encode},
        {MessageDecryptButton, ui->B_Decode},
        {MessageSettingsButton, ui->B_Einstellungen},
    });
}

void TFrame_TervunMSG::ShowProgramTexts() {
    NameControl(ui->MNachricht, lang_texts::MessageTextName);
}

void TFrame_TervunMSG::B_ClearClick(QObject *) {
    ui->MNachricht->clear();
}

void TFrame_TervunMSG::B_EncodeClick(QObject *) {
    using message_cipher::MessageMarkers;
    // The copies of the text made here are wiped once they are no longer needed.
    QString Memo = MemoText(*ui->MNachricht);
    const secure_wipe::WipeOnExit WipeMemo(Memo);
    if (Memo.isEmpty()) {
        ShowError(fehler::NoText);
        return;
    }
    // The lines joined by CR LF, as UTF-8; the limit counts these bytes.
    const std::vector<QStringView> Lines = SplitLines(Memo);
    QString Joined = JoinLines(Lines, u"\r\n");
    std::string Text = Joined.toStdString();
    secure_wipe::Wipe(Joined);
    const secure_wipe::WipeOnExit WipeText(Text);
    if (Text.size() > MaxMessageBytes) {
        ShowError(fehler::TooLong);
        return;
    }
    // Without a passphrase anyone with the program could read the message.
    if (EngineDataPAS.Passphrase1.empty() && EngineDataPAS.Passphrase2.empty()) {
        platform::MessageBox(window(), lang_texts::ProgramTextW(lang_texts::PassphraseNeeded),
                             text_convert::ToUtf16(constants::_caption),
                             platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    EnableButtons(false);

    tervun_dll::RefreshEngineSettings(EngineData, EngineDataPAS);
    std::string Armour = message_cipher::EncodeMessage(EngineData, Text);
    // A full last line comes with its own line break; the end line follows it directly.
    if (Armour.ends_with("\r\n"))
        Armour.resize(Armour.size() - 2);

    // Every line, the end line too, ends with a line break. The widget reads CR LF as one.
    QString Message;
    Message.reserve(
        qsizetype(Armour.size() + MessageMarkers.Begin.size() + MessageMarkers.End.size() + 3));
    Message += QLatin1StringView(MessageMarkers.Begin);
    Message += u'\n';
    Message += QLatin1StringView(Armour);
    Message += u'\n';
    Message += QLatin1StringView(MessageMarkers.End);
    Message += u'\n';
    // Emptying the undo history with it: no Undo gives back the plaintext.
    ui->MNachricht->setPlainText(Message);

    EnableButtons(true);
}

void TFrame_TervunMSG::B_DecodeClick(QObject *) {
    using message_cipher::MessageMarkers;
    const QString Memo = MemoText(*ui->MNachricht);
    if (Memo.isEmpty()) {
        ShowError(fehler::NoText);
        return;
    }

    // The first end line, and the last begin line above it.
    const std::vector<QStringView> Lines = SplitLines(Memo);
    const QLatin1StringView BeginLine(MessageMarkers.Begin);
    const QLatin1StringView EndLine(MessageMarkers.End);
    int64_t Begin = -1;
    int64_t End = -1;
    for (std::size_t I = 0; I < Lines.size(); ++I) {
        const QStringView Line = TrimControls(Lines[I]);
        if (Line == BeginLine)
            Begin = int64_t(I);
        if (Line == EndLine) {
            End = int64_t(I);
            break;
        }
    }
    if (Begin == -1 || End == -1) {
        ShowError(fehler::NoMessage);
        return;
    }
    EnableButtons(false);

    // Only the lines between the markers stay; the last of them loses its outer blanks.
    std::vector<QStringView> BlockLines(Lines.begin() + Begin + 1, Lines.begin() + End);
    if (!BlockLines.empty())
        BlockLines.back() = TrimControls(BlockLines.back());
    const std::string Block = JoinLines(BlockLines, u"\r\n").toStdString();

    const auto B = int64_t(Block.size());
    if ((B + 4) / 3 * 4 > MaxBlockBase64) {
        // The lines around the block are gone all the same.
        ReplaceUndoable(*ui->MNachricht, JoinLines(BlockLines, u"\n"));
        ShowError(fehler::TooLong);
        EnableButtons(true);
        return;
    }

    tervun_dll::RefreshEngineSettings(EngineData, EngineDataPAS);
    std::string Text = message_cipher::DecodeMessage(EngineData, Block);
    QString Shown = QString::fromStdString(Text);
    secure_wipe::Wipe(Text);
    ReplaceUndoable(*ui->MNachricht, Shown);
    secure_wipe::Wipe(Shown);

    EnableButtons(true);
}

void TFrame_TervunMSG::B_EinstellungenClick(QObject *) {
    crypt_frame::EngineSettingsClick(this, EngineData, EngineDataPAS);
}

void TFrame_TervunMSG::EnableButtons(bool Enable) {
    // A disabled control loses the keyboard, and with every control here disabled nothing
    // takes it: it comes back where it was, so that Ctrl+Z reaches the memo afterwards.
    if (!Enable) {
        QWidget *Focus = window()->focusWidget();
        FocusBefore = Focus != nullptr && isAncestorOf(Focus) ? Focus : nullptr;
    }
    for (QWidget *Widget : std::initializer_list<QWidget *>{
             ui->MNachricht, ui->B_Clear, ui->B_Encode, ui->B_Decode, ui->B_Einstellungen})
        Widget->setEnabled(Enable);
    window_link::EnableButtons(Enable);
    if (Enable && FocusBefore != nullptr) {
        FocusBefore->setFocus(Qt::OtherFocusReason);
        FocusBefore = nullptr;
    }
}

void TFrame_TervunMSG::FrameResize(QObject *) {
    const int CW = width();
    const int CH = height();
    QPlainTextEdit *Memo = ui->MNachricht;
    Memo->resize(CW - Memo->x() - 5, Memo->height());
    Memo->resize(Memo->width(), CH - 50);
    for (QPushButton *Button : {ui->B_Clear, ui->B_Encode, ui->B_Decode, ui->B_Einstellungen})
        Button->move(Button->x(), CH - 35);
}
