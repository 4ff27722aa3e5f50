// The message frame: its form and layout, the encrypted message it writes, the search for a
// message among other text, the length limits, the error boxes, the passphrase it needs, what
// Undo gives back and the engine's settings dialog.
#include "frames/frame_trvmsg.h"

#include "logic/lang_texts.h"
#include "logic/message_cipher.h"
#include "modules/lng_dll.h"
#include "modules/tervun_dll.h"
#include "tests/support/test_support.h"
#include "ui_frame_trv.h"
#include "ui_frame_trvmsg.h"
#include "ui_hauptfenster.h"
#include "window/hauptfenster.h"
#include "window/lang_load.h"

#include <QAction>
#include <QFontInfo>
#include <QKeySequence>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QWindow>

#include <memory>
#include <string>

using namespace testsupport;
using message_cipher::MessageMarkers;
using platform::MB_ICONERROR;
using platform::MB_ICONWARNING;
using platform::MB_OK;
using tervun_dll::TTervunDataPAS;

namespace {

// The begin and end marker lines as the cipher defines them, taken as Latin-1 so they can be
// compared with memo lines.
const QString BeginLine = QString::fromLatin1(MessageMarkers.Begin);
const QString EndLine = QString::fromLatin1(MessageMarkers.End);

// A record as the settings dialog might leave it.
TTervunDataPAS TestRecord() {
    // Both passphrases are set, so the frame's passphrase check lets encryption through; tests
    // that need a refused or changed record alter this copy afterwards.
    TTervunDataPAS Record;
    Record.Passphrase1 = "Kestrum";
    Record.Passphrase2 = "zweites Passwort";
    Record.CipherRounds = 1;
    Record.MatrixSize = 128;
    Record.EngineParam2 = 5;
    // Fills all 1024 matrix bytes from the index with wrap-around, for example I = 20 gives 261,
    // stored as 5, even though MatrixSize is only 128.
    for (int I = 0; I < 1024; ++I)
        Record.Matrix[I] = uint8_t(I * 13 + 1);
    return Record;
}

// The Base64 lines of the message of Bytes under Record, straight from the cipher.
QStringList ArmourLines(const TTervunDataPAS &Record, const QByteArray &Bytes) {
    // The engine data starts zeroed and is filled only from Record, so the expected lines depend
    // on nothing but Record and Bytes.
    TTervunData Data{};
    tervun_dll::RefreshEngineSettings(Data, Record);
    const std::string Armour = message_cipher::EncodeMessage(Data, Bytes.toStdString());
    QStringList Lines = QString::fromLatin1(Armour).split("\r\n");
    // The cipher ends its last line with CR LF, which splitting turns into one empty trailing
    // element; dropping it leaves only Base64 lines.
    if (Lines.last().isEmpty())
        Lines.removeLast();
    return Lines;
}

// The memo's lines joined by "\n", every character as it stands.
QString MemoOf(const QPlainTextEdit *Memo) {
    // Unlike toPlainText, the raw text keeps no-break spaces and U+2028 Shift+Return breaks as
    // they are. Only the U+2029 separators between blocks become "\n".
    QString Text = Memo->document()->toRawText();
    Text.replace(QChar::ParagraphSeparator, u'\n');
    return Text;
}

// A text of exactly Bytes UTF-8 bytes counted with CR LF line breaks, in lines of 100 bytes
// built from Unit; returned with "\n" breaks, as a memo is given it.
QString TextOfBytes(qsizetype Bytes, const QString &Unit) {
    // The unit's UTF-8 bytes must be at most 98, or the line would overflow its 100 bytes.
    const QByteArray UnitBytes = Unit.toUtf8();
    QByteArray Line;
    // For "ü", which is 2 bytes, 49 copies fill exactly 98 bytes. For "Lorem ipsum dolor sit amet.
    // ", which is 28 bytes, 3 copies fill 84 bytes.
    while (Line.size() + UnitBytes.size() <= 98)
        Line += UnitBytes;
    // Pads with 'a' up to 98 bytes, none for "ü" and 14 for the Lorem unit, then adds CR LF, so
    // every line is 100 bytes as counted by the frame.
    Line += QByteArray(98 - Line.size(), 'a') + "\r\n";
    QByteArray Text;
    Text.reserve(Bytes);
    // Only whole lines are added here. For 2,000,001 bytes that is 20,000 lines, with 1 byte still
    // missing.
    while (Text.size() + Line.size() <= Bytes)
        Text += Line;
    // The rest is ASCII 'z', so the total is exact and no multibyte character is cut.
    Text += QByteArray(Bytes - Text.size(), 'z');
    // The memo gets "\n" breaks; the tests turn them back into CR LF to check the byte count.
    return QString::fromUtf8(Text).replace("\r\n", "\n");
}

// What the settings dialog of the fixture engine saw while it was open.
struct DialogView {
    // Counts how often the dialog callback ran, so a test can tell that the dialog opened exactly
    // once.
    int Calls = 0;
    // Read while the dialog is open, to show whether the main window was disabled for its
    // duration.
    bool MainWindowEnabled = true;
    std::string Passphrase1;
    int32_t CipherRounds = 0;
};
// File-scope state, because the engine calls a plain function that has no test object.
// settingsWithEngine resets it before each use.
DialogView Dialog;

// Installed as the fixture engine's dialog callback; it only records what it sees and leaves the
// data unchanged.
void LookAtDialog(TRVWindowHandle, TTervunData *Data) {
    ++Dialog.Calls;
    Dialog.MainWindowEnabled = Hauptfenster->isEnabled();
    // A null passphrase pointer is recorded as "(null)", so the check against the expected text
    // fails readably instead of crashing.
    Dialog.Passphrase1 = Data->Passphrase1 != nullptr ? Data->Passphrase1 : "(null)";
    Dialog.CipherRounds = Data->CipherRounds;
}

// Compares every field of two records; used to show that a record stayed as it was.
void CompareRecords(const TTervunDataPAS &A, const TTervunDataPAS &B) {
    QVERIFY(A.SourceFile == B.SourceFile && A.TargetFile == B.TargetFile);
    QCOMPARE(A.Passphrase1, B.Passphrase1);
    QCOMPARE(A.Passphrase2, B.Passphrase2);
    QVERIFY(A.MatrixName == B.MatrixName);
    QCOMPARE(A.CipherRounds, B.CipherRounds);
    QCOMPARE(A.MatrixSize, B.MatrixSize);
    QCOMPARE(A.EngineParam1, B.EngineParam1);
    QCOMPARE(A.UseMMX, B.UseMMX);
    QCOMPARE(A.EngineParam2, B.EngineParam2);
    QVERIFY(A.Matrix == B.Matrix);
}

} // namespace

// One main window is shared across tests; its frame's record and memo are reset by start() before
// each test, and message boxes are recorded per test.
class TestFrameTervunMSG : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();

    void components();
    void frameResize_data();
    void frameResize();
    void emptyMemo_data();
    void emptyMemo();
    void encryptedMessageText_data();
    void encryptedMessageText();
    void roundTripThroughTheButtons_data();
    void roundTripThroughTheButtons();
    void otherSettingsGiveOtherBytes_data();
    void otherSettingsGiveOtherBytes();
    void markerSearch_data();
    void markerSearch();
    void encryptLimit_data();
    void encryptLimit();
    void decryptLimit_data();
    void decryptLimit();
    void encryptWithoutPassphrase_data();
    void encryptWithoutPassphrase();
    void undoAfterDecryption_data();
    void undoAfterDecryption();
    void noUndoAfterEncryption();
    void settingsWithoutEngine();
    void settingsWithEngine();

private:
    // The main window with the message frame slid in, with the fixture engine Engine in its
    // folder or without one. The window is kept for the next test that asks for the same; each
    // test starts on an empty memo, the record as the window left it and no recorded box.
    void start(const char *Engine = nullptr);
    // Valid only after start() has made the window; the message frame lives in the main window's
    // form.
    TFrame_TervunMSG &frame() const { return *(*Window)->form().Frame_TervunMSG1; }
    Ui::TFrame_TervunMSG &ui() const { return frame().form(); }
    QPlainTextEdit *memo() const { return ui().MNachricht; }
    // The frame's controls and the side menu, which work together.
    void verifyControlsEnabled(bool Enabled) const;

    // Kept for the whole life of the test object, so it covers every test.
    SleepRecorder Pauses;
    // Made fresh in init() and dropped in cleanup(), so each test sees only its own boxes.
    std::unique_ptr<MessageBoxRecorder> Boxes;
    std::unique_ptr<TempAppDir> Dir;
    std::unique_ptr<MainWindow> Window;
    // The engine the current window was built with; empty means none. start() compares it with the
    // one asked for.
    std::string WindowEngine;
    // The frame's record as the freshly built window had it. start() puts it back, so record
    // changes made by one test do not reach the next.
    TTervunDataPAS StartRecord;
};

void TestFrameTervunMSG::start(const char *Engine) {
    // Null and "" both mean no engine, so both reuse a window built without one.
    const std::string Wanted = Engine != nullptr ? Engine : "";
    if (Window == nullptr || WindowEngine != Wanted) {
        // The old folder is left before the new one is entered.
        Window.reset();
        Dir.reset();
        Dir = std::make_unique<TempAppDir>();
        if (Engine != nullptr)
            Dir->installEngine(Engine);
        // The window is built only after the engine is in the folder, so it finds the engine when
        // it starts.
        Window = std::make_unique<MainWindow>();
        WindowEngine = Wanted;
        // Taken before any test code touches the record.
        StartRecord = frame().EngineDataPAS;
        (*Window)->LB_TervunMSGClick(nullptr);
        // Boxes shown while the window was built and the frame slid in would otherwise count
        // against the first test that uses this window.
        Boxes->Calls.clear();
    }
    QVERIFY(frame().isVisible());
    // Clearing the memo also matters to the undo tests, which expect no text from an earlier test.
    memo()->clear();
    frame().EngineDataPAS = StartRecord;
    verifyControlsEnabled(true);
}

void TestFrameTervunMSG::init() {
    // start() writes to Boxes, so start() is valid only after init() has run.
    Boxes = std::make_unique<MessageBoxRecorder>();
}

void TestFrameTervunMSG::cleanup() {
    // Recording stops before the window is re-enabled below, so nothing from teardown is counted.
    Boxes.reset();
    // A test that failed halfway leaves no disabled window to the next.
    if (Window != nullptr) {
        frame().EnableButtons(true);
        (*Window)->setEnabled(true);
    }
}

void TestFrameTervunMSG::cleanupTestCase() {
    // Windows are destroyed before the folder they were started from.
    Window.reset();
    Dir.reset();
}

void TestFrameTervunMSG::verifyControlsEnabled(bool Enabled) const {
    const Ui::THauptfenster &F = (*Window)->form();
    for (QWidget *Widget :
         {static_cast<QWidget *>(memo()), static_cast<QWidget *>(ui().B_Clear),
          static_cast<QWidget *>(ui().B_Encode), static_cast<QWidget *>(ui().B_Decode),
          static_cast<QWidget *>(ui().B_Einstellungen), static_cast<QWidget *>(F.LB_Tervun),
          static_cast<QWidget *>(F.LB_Wipe), static_cast<QWidget *>(F.IInfo)})
        QVERIFY2(Widget->isEnabled() == Enabled, qPrintable(Widget->objectName()));
}

void TestFrameTervunMSG::components() {
    TFrame_TervunMSG Frame;
    Ui::TFrame_TervunMSG &F = Frame.form();
    // The "&" marks each button's keyboard mnemonic.
    QCOMPARE(F.B_Clear->text(), QString("&Löschen"));
    QCOMPARE(F.B_Encode->text(), QString("&Kodieren"));
    QCOMPARE(F.B_Decode->text(), QString("&Dekodieren"));
    QCOMPARE(F.B_Einstellungen->text(), QString("&Einstellungen"));

    QPlainTextEdit *Memo = F.MNachricht;
    QCOMPARE(Memo->font().family(), QString("Courier"));
    QCOMPARE(Memo->font().pixelSize(), 13);
    // The family name alone does not prove a fixed-pitch font, so the resolved font is checked
    // too.
    QVERIFY(QFontInfo(Memo->font()).fixedPitch());
    QCOMPARE(Memo->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    QCOMPARE(Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(Memo->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(Memo->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    // Tab order: the memo, then the buttons from left to right.
    QWidget *Next = Memo;
    for (QWidget *Expected :
         std::initializer_list<QWidget *>{F.B_Clear, F.B_Encode, F.B_Decode, F.B_Einstellungen}) {
        // Focus-chain entries that take no Tab focus, such as layouts and labels, are skipped, so
        // only Tab stops are compared.
        do
            Next = Next->nextInFocusChain();
        while (!(Next->focusPolicy() & Qt::TabFocus));
        QCOMPARE(Next, Expected);
    }

    // A Base64 line stays one line; the scroll bars come when the text needs them.
    Frame.resize(674, 464);
    Frame.show();
    // Scroll bar visibility is only meaningful once the frame is actually shown.
    QVERIFY(QTest::qWaitForWindowExposed(&Frame));
    QVERIFY(!Memo->horizontalScrollBar()->isVisible());
    // One 300-character line plus 100 "x" lines, where the final "\n" leaves an empty block: 1 +
    // 100 + 1 = 102 blocks. The long line is not wrapped.
    Memo->setPlainText(QString(300, 'A') + "\n" + QString("x\n").repeated(100));
    QTRY_VERIFY(Memo->horizontalScrollBar()->isVisible());
    QTRY_VERIFY(Memo->verticalScrollBar()->isVisible());
    QCOMPARE(Memo->document()->blockCount(), 102);
    // On its own the frame lays itself out when it is resized.
    Frame.resize(700, 500);
    // With no call to FrameResize, the resize alone moves the memo. A 700x500 frame gives 700 - 10
    // = 690 wide and 500 - 50 = 450 high.
    QTRY_COMPARE(Memo->geometry(), QRect(5, 5, 690, 450));
}

void TestFrameTervunMSG::frameResize_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("memo");
    QTest::addColumn<int>("buttonTop");
    // The memo is 10 narrower and 50 lower than the client, with 5 margins; the buttons' top is 35
    // above the bottom. For 423 high: memo 373, buttons at 388.
    QTest::newRow("674x423") << QSize(674, 423) << QRect(5, 5, 664, 373) << 388;
    QTest::newRow("674x464") << QSize(674, 464) << QRect(5, 5, 664, 414) << 429;
    QTest::newRow("874x614") << QSize(874, 614) << QRect(5, 5, 864, 564) << 579;
}

void TestFrameTervunMSG::frameResize() {
    QFETCH(QSize, client);
    QFETCH(QRect, memo);
    QFETCH(int, buttonTop);
    TFrame_TervunMSG Frame;
    Frame.resize(client);
    // Called directly, so the layout is checked without waiting for a resize event.
    Frame.FrameResize(&Frame);
    Ui::TFrame_TervunMSG &F = Frame.form();
    QCOMPARE(F.MNachricht->geometry(), memo);
    // Buttons are 130 wide and start every 140 pixels, at 5, 145, 285 and 425.
    QCOMPARE(F.B_Clear->geometry(), QRect(5, buttonTop, 130, 25));
    QCOMPARE(F.B_Encode->geometry(), QRect(145, buttonTop, 130, 25));
    QCOMPARE(F.B_Decode->geometry(), QRect(285, buttonTop, 130, 25));
    QCOMPARE(F.B_Einstellungen->geometry(), QRect(425, buttonTop, 130, 25));
}

void TestFrameTervunMSG::emptyMemo_data() {
    QTest::addColumn<bool>("encrypt");
    QTest::newRow("encrypt") << true;
    QTest::newRow("decrypt") << false;
}

void TestFrameTervunMSG::emptyMemo() {
    QFETCH(bool, encrypt);
    start();
    // The box shows while the controls are still usable.
    Boxes->OnBox = [this](const platform::MessageBoxCall &) { verifyControlsEnabled(true); };
    (encrypt ? ui().B_Encode : ui().B_Decode)->click();
    // An empty memo gives exactly one warning box for both buttons, and the memo stays empty.
    QCOMPARE(Boxes->Calls.size(), size_t(1));
    QCOMPARE(Boxes->Calls[0].Style, MB_OK | MB_ICONWARNING);
    QCOMPARE(Boxes->Calls[0].Owner, static_cast<QWidget *>(Window->get()));
    // The caption is the same text the passphrase refusal uses.
    QCOMPARE(Boxes->Calls[0].Caption, std::u16string(u"TERVUN Kestrum"));
    QVERIFY(memo()->document()->isEmpty());
    verifyControlsEnabled(true);
}

void TestFrameTervunMSG::encryptedMessageText_data() {
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QByteArray>("bytes");
    // Memo breaks reach the cipher as CR LF, and the text as UTF-8.
    QTest::newRow("lines joined by CR LF") << "Hallo\nWelt" << QByteArray("Hallo\r\nWelt");
    QTest::newRow("umlauts as UTF-8") << "Grüße"
                                      << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                                    "e");
    QTest::newRow("only line breaks") << "\n\n" << QByteArray("\r\n\r\n");
    QTest::newRow("line break at the end") << "x\n" << QByteArray("x\r\n");
    QTest::newRow("no-break space kept") << "a\u00a0b"
                                         << QByteArray("a\xc2\xa0"
                                                       "b");
    // A U+2028 line separator inside a block is encrypted as a line break, the same as a block
    // boundary.
    QTest::newRow("Shift+Return break") << "a\u2028b" << QByteArray("a\r\nb");
    // 57 bytes fill one Base64 line exactly; 58 bytes need a second, short line.
    QTest::newRow("57 bytes: one full line") << QString(57, 'x') << QByteArray(57, 'x');
    QTest::newRow("58 bytes: a short second line") << QString(58, 'x') << QByteArray(58, 'x');
    QTest::newRow("114 bytes: two full lines") << QString(114, 'x') << QByteArray(114, 'x');
}

void TestFrameTervunMSG::encryptedMessageText() {
    QFETCH(QString, memo);
    QFETCH(QByteArray, bytes);
    start();
    frame().EngineDataPAS = TestRecord();
    this->memo()->setPlainText(memo);
    ui().B_Encode->click();

    // No box means the memo was encrypted, not refused.
    QVERIFY(Boxes->Calls.empty());
    // Begin line, Base64 lines, end line, each with its line break: no empty line before the
    // end line, an empty memo line after it.
    const QStringList Lines = MemoOf(this->memo()).split(u'\n');
    // The closing empty string is the empty block left by the break after the end line.
    const QStringList Expected =
        QStringList{BeginLine} + ArmourLines(TestRecord(), bytes) + QStringList{EndLine, QString()};
    QCOMPARE(Lines, Expected);
    // Lines[size - 3] is the last Base64 line, the one just above the end line; it must not be
    // empty.
    QVERIFY(!Lines[Lines.size() - 3].isEmpty());
    verifyControlsEnabled(true);
}

void TestFrameTervunMSG::roundTripThroughTheButtons_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("one line") << "Hallo Welt";
    QTest::newRow("lines and a final break") << "Zeile 1\nZeile 2\n";
    QTest::newRow("blanks kept") << "  eingerückt\t \n\n\tnach einer Leerzeile  ";
    QTest::newRow("one line break") << "\n";
    QTest::newRow("beyond ASCII") << "Grüße € 😀 ĳ";
    QTest::newRow("no-break space") << "a\u00a0b";
    // A marker line inside the plaintext does not disturb decryption, because only its encrypted
    // form is in the memo.
    QTest::newRow("a marker line inside") << "vorher\n" + BeginLine + "\nnachher";
    QTest::newRow("57 bytes") << QString(57, 'q');
}

void TestFrameTervunMSG::roundTripThroughTheButtons() {
    QFETCH(QString, text);
    start();
    frame().EngineDataPAS = TestRecord();
    memo()->setPlainText(text);
    // Clicks by mouse, not click(), so the whole button path runs as it does for a user.
    QTest::mouseClick(ui().B_Encode, Qt::LeftButton);
    QCOMPARE(memo()->document()->firstBlock().text(), BeginLine);
    QTest::mouseClick(ui().B_Decode, Qt::LeftButton);
    // Compared through MemoOf, so blanks, tabs, a final break and the no-break space all have to
    // come back exactly.
    QCOMPARE(MemoOf(memo()), text);
    QVERIFY(Boxes->Calls.empty());

    QTest::mouseClick(ui().B_Clear, Qt::LeftButton);
    QVERIFY(memo()->document()->isEmpty());
}

void TestFrameTervunMSG::otherSettingsGiveOtherBytes_data() {
    QTest::addColumn<QString>("change");
    // One row per record field whose change must change the decrypted bytes.
    for (const char *Change :
         {"Passphrase1", "Passphrase2", "CipherRounds", "MatrixSize", "UseMMX", "Matrix"})
        QTest::newRow(Change) << Change;
}

void TestFrameTervunMSG::otherSettingsGiveOtherBytes() {
    QFETCH(QString, change);
    start();
    const QString Text = "Ein Geheimnis, das länger als sechzehn Bytes ist.";
    frame().EngineDataPAS = TestRecord();
    memo()->setPlainText(Text);
    ui().B_Encode->click();
    const QString Message = MemoOf(memo());

    TTervunDataPAS &Record = frame().EngineDataPAS;
    // Each branch changes one field of the frame's own record, between encrypting and decrypting.
    if (change == "Passphrase1")
        Record.Passphrase1 += "!";
    else if (change == "Passphrase2")
        Record.Passphrase2.clear();
    else if (change == "CipherRounds")
        Record.CipherRounds = 3;
    else if (change == "MatrixSize")
        Record.MatrixSize = 1024;
    else if (change == "UseMMX")
        Record.UseMMX = 1;
    else
        Record.Matrix[0] ^= 1;
    // Wrong settings give no box: decryption still succeeds, only with other bytes.
    ui().B_Decode->click();
    // No message: only other bytes.
    QVERIFY(Boxes->Calls.empty());
    QVERIFY(MemoOf(memo()) != Text);

    // The frame's record, read afresh at each click, decrypts it again.
    Record = TestRecord();
    // Record is a reference into the frame, so restoring it here is what the next click reads.
    memo()->setPlainText(Message);
    ui().B_Decode->click();
    QCOMPARE(MemoOf(memo()), Text);
}

void TestFrameTervunMSG::markerSearch_data() {
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("result"); // null: error code 3, the memo unchanged

    // More than 57 bytes, so the armour has at least two lines, which the rows about the last line
    // and re-wrapping need.
    const QString Secret = "Treffpunkt um acht.\nBitte pünktlich sein, die Tür ist offen.\n"
                           "Bis dann!";
    const QString Other = "Eine zweite Nachricht.";
    // The same CR LF conversion the frame applies, so the armour matches what encrypting Text
    // would give.
    auto ArmourOf = [](const QString &Text) {
        return ArmourLines(TestRecord(), Text.toUtf8().replace("\n", "\r\n"));
    };
    const QStringList Armour = ArmourOf(Secret);
    QVERIFY(Armour.size() >= 2);
    auto Message = [&](const QStringList &Lines) {
        return (QStringList{BeginLine} + Lines + QStringList{EndLine}).join(u'\n');
    };
    // Puts Prefix and Suffix around every line of Text, marker lines included.
    auto EachLine = [](QString Text, const QString &Prefix, const QString &Suffix) {
        QStringList Lines = Text.split(u'\n');
        for (QString &Line : Lines)
            Line = Prefix + Line + Suffix;
        return Lines.join(u'\n');
    };
    QString Rewrapped;
    // Joins all Base64 characters and cuts them into 50-character pieces, each followed by an
    // empty line, ignoring where the cipher broke its lines.
    for (const QString &Chunk : [&] {
             QStringList Chunks;
             const QString All = Armour.join(QString());
             for (qsizetype I = 0; I < All.size(); I += 50)
                 Chunks << All.mid(I, 50);
             return Chunks;
         }())
        Rewrapped += Chunk + "\n\n";

    // A non-null result is the expected memo after decryption; null rows expect a refusal.
    QTest::newRow("alone") << Message(Armour) << Secret;
    QTest::newRow("among other text")
        << "Hallo Bob,\n\nhier ist sie:\n" + Message(Armour) + "\nGruß\nAlice" << Secret;
    // Blanks and tabs around every line, markers included, are ignored when searching.
    QTest::newRow("indented with blanks and tabs")
        << EachLine(Message(Armour), " \t ", "\t  ") << Secret;
    QTest::newRow("re-wrapped to 50, with empty lines")
        << BeginLine + "\n" + Rewrapped + EndLine << Secret;
    // Form feed and vertical tab after the last Base64 line are dropped like blanks.
    QTest::newRow("control characters after the last line")
        << Message(QStringList(Armour.begin(), Armour.end() - 1) +
                   QStringList{Armour.last() + "\f\v"})
        << Secret;
    // Only the first message is decrypted; the second and all surrounding text are discarded.
    QTest::newRow("two messages: the first")
        << Message(Armour) + "\n\n" + Message(ArmourOf(Other)) + "\nEnde" << Secret;
    // A begin line with no end line before the next begin line is passed over; decryption uses the
    // begin line that has an end line after it.
    QTest::newRow("two begin lines: after the second")
        << BeginLine + "\nZeile dazwischen\n" + Message(Armour) << Secret;
    // QString("") is empty but not null: an empty block decrypts to an empty memo without a box.
    QTest::newRow("nothing between the markers")
        << "vorher\n" + BeginLine + "\n" + EndLine + "\nnachher" << QString("");
    QTest::newRow("only blanks between the markers")
        << BeginLine + "\n\n   \n" + EndLine << QString("");

    // A ">" quote prefix is not ignored like blanks, so the markers are not found.
    QTest::newRow("quoted with >") << EachLine(Message(Armour), "> ", "") << QString();
    QTest::newRow("begin line in capitals")
        << Message(Armour).replace("begin tervun", "BEGIN TERVUN") << QString();
    QTest::newRow("end line in other case")
        << Message(Armour).replace("end tervun", "End Tervun") << QString();
    // An end line counts only below a begin line; this one is above, and the real end line is then
    // the only one.
    QTest::newRow("end line above the begin line") << EndLine + "\n" + Message(Armour) << QString();
    QTest::newRow("no end line") << BeginLine + "\n" + Armour.join(u'\n') << QString();
    QTest::newRow("no begin line") << Armour.join(u'\n') + "\n" + EndLine << QString();
    // A marker must be the whole line: one character more is not accepted.
    QTest::newRow("a marker with a character more")
        << Message(Armour).replace(BeginLine, BeginLine + "-") << QString();
}

void TestFrameTervunMSG::markerSearch() {
    QFETCH(QString, memo);
    QFETCH(QString, result);
    start();
    frame().EngineDataPAS = TestRecord();
    this->memo()->setPlainText(memo);
    Boxes->OnBox = [this](const platform::MessageBoxCall &) { verifyControlsEnabled(true); };
    ui().B_Decode->click();

    // A null QString in the row means refusal; an empty but non-null one means an empty decrypted
    // memo.
    if (result.isNull()) {
        QCOMPARE(Boxes->Calls.size(), size_t(1));
        QCOMPARE(Boxes->Calls[0].Style, MB_OK | MB_ICONWARNING);
        // On refusal the memo keeps every line, including the text around the markers.
        QCOMPARE(MemoOf(this->memo()), memo);
    } else {
        QVERIFY(Boxes->Calls.empty());
        QCOMPARE(MemoOf(this->memo()), result);
    }
    verifyControlsEnabled(true);
}

void TestFrameTervunMSG::encryptLimit_data() {
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("accepted");
    // The limit counts UTF-8 bytes with CR LF breaks: 2,000,000 pass and one more does not.
    QTest::newRow("2,000,000 bytes") << qsizetype(2'000'000) << "a" << true;
    QTest::newRow("2,000,001 bytes") << qsizetype(2'000'001) << "a" << false;
    QTest::newRow("2,000,000 bytes of umlauts") << qsizetype(2'000'000) << "ü" << true;
    // With "ü" the same byte count needs about half as many characters, and it is still refused,
    // so characters are not what is counted.
    QTest::newRow("2,000,001 bytes in far fewer characters")
        << qsizetype(2'000'001) << "ü" << false;
}

void TestFrameTervunMSG::encryptLimit() {
    QFETCH(qsizetype, bytes);
    QFETCH(QString, unit);
    QFETCH(bool, accepted);
    start();
    frame().EngineDataPAS = TestRecord();
    const QString Text = TextOfBytes(bytes, unit);
    // Makes sure the helper produced the exact byte count the row names.
    QCOMPARE(QString(Text).replace("\n", "\r\n").toUtf8().size(), bytes);
    memo()->setPlainText(Text);
    ui().B_Encode->click();

    // Refused text gets an error box, not a warning, and the memo is left as it was.
    if (!accepted) {
        QCOMPARE(Boxes->Calls.size(), size_t(1));
        QCOMPARE(Boxes->Calls[0].Style, MB_OK | MB_ICONERROR);
        QCOMPARE(MemoOf(memo()), Text);
        verifyControlsEnabled(true);
        return;
    }
    QVERIFY(Boxes->Calls.empty());
    // 35,088 Base64 lines between the markers, and the empty line after the end line.
    QTextDocument *Document = memo()->document();
    // At 57 bytes a line, 35,087 full lines hold 1,999,959 bytes; the remaining 41 bytes make one
    // more line. Begin, end and the trailing empty block add three.
    QCOMPARE(Document->blockCount(), 1 + 35'088 + 1 + 1);
    QCOMPARE(Document->firstBlock().text(), BeginLine);
    // Block 35,088 is the last Base64 line: 41 bytes become 14 groups of 4, so 56 characters.
    QCOMPARE(Document->findBlockByNumber(35'088).text().size(), 56);
    QCOMPARE(Document->findBlockByNumber(35'089).text(), EndLine);
    verifyControlsEnabled(true);

    // Its block is longer than decryption takes.
    ui().B_Decode->click();
    QCOMPARE(Boxes->Calls.size(), size_t(1));
    QCOMPARE(Boxes->Calls[0].Style, MB_OK | MB_ICONERROR);
    // The refusal comes after the markers were stripped: only the 35,088 Base64 lines remain in
    // the memo.
    QCOMPARE(Document->blockCount(), 35'088);
}

void TestFrameTervunMSG::decryptLimit_data() {
    QTest::addColumn<int>("innerBlanks");
    QTest::addColumn<int>("lastLineBlanks");
    QTest::addColumn<qsizetype>("blockBytes");
    // The message of a 1,461,537-byte text has a block of 1,999,996 bytes; blanks inside the
    // block count, those around its last line do not.
    QTest::newRow("1,999,999 bytes") << 3 << 0 << qsizetype(1'999'999);
    // 20 blanks, 10 on each side of the last line, are trimmed and do not count toward the limit.
    QTest::newRow("1,999,999 bytes and blanks around the last line")
        << 3 << 20 << qsizetype(1'999'999);
    // One inner blank more reaches 2,000,000 bytes, which is refused; so a block must stay below
    // 2,000,000 bytes.
    QTest::newRow("2,000,000 bytes") << 4 << 0 << qsizetype(2'000'000);
}

void TestFrameTervunMSG::decryptLimit() {
    QFETCH(int, innerBlanks);
    QFETCH(int, lastLineBlanks);
    QFETCH(qsizetype, blockBytes);
    start();
    frame().EngineDataPAS = TestRecord();

    // Static, so the large text and its armour are built once and shared by every row. 1,461,537
    // bytes are exactly 25,641 lines of 57 bytes.
    static const QString Text = TextOfBytes(1'461'537, "Lorem ipsum dolor sit amet. ");
    static const QStringList Armour =
        ArmourLines(TestRecord(), QString(Text).replace("\n", "\r\n").toUtf8());
    // 25,641 lines of 76 characters with 25,640 CR LF breaks give 1,999,996 bytes.
    QStringList Block = Armour;
    // Each blank is added at the end of one of the first lines, inside the block.
    for (int I = 0; I < innerBlanks; ++I)
        Block[I] += ' ';
    const QString Blanks(lastLineBlanks / 2, ' ');
    Block.last() = Blanks + Block.last() + Blanks;
    // Checks the counting described above: the blanks around the last line are subtracted, the
    // inner ones are not.
    QCOMPARE(Block.join("\r\n").size() - 2 * Blanks.size(), blockBytes);

    const QString Before =
        "Vorwort\n" + BeginLine + "\n" + Block.join(u'\n') + "\n" + EndLine + "\nNachwort";
    memo()->setPlainText(Before);
    // The block alone is left, with its last line trimmed.
    Block.last() = Block.last().trimmed();
    // What the memo must hold while a refusal box is up: the markers and surrounding text are
    // gone, and the last line is trimmed.
    const QString BlockOnly = Block.join(u'\n');
    // Unlike the empty-memo and marker cases, the box for a block that is too long appears while
    // the controls are still disabled and the memo is already cut down to the block.
    Boxes->OnBox = [&](const platform::MessageBoxCall &) {
        QCOMPARE(MemoOf(memo()), BlockOnly);
        verifyControlsEnabled(false);
    };
    ui().B_Decode->click();

    // 1,999,999 bytes decrypt to the original text; 2,000,000 bytes leave the block alone and give
    // an error box.
    if (blockBytes < 2'000'000) {
        QVERIFY(Boxes->Calls.empty());
        QCOMPARE(MemoOf(memo()), Text);
    } else {
        QCOMPARE(Boxes->Calls.size(), size_t(1));
        QCOMPARE(Boxes->Calls[0].Style, MB_OK | MB_ICONERROR);
        QCOMPARE(MemoOf(memo()), BlockOnly);
    }
    verifyControlsEnabled(true);
    // The lines around the block come back with Undo too.
    QTest::keyClick(memo(), Qt::Key_Z, Qt::ControlModifier);
    // One Ctrl+Z brings back the whole memo in both outcomes, the preface and closing lines
    // included.
    QCOMPARE(MemoOf(memo()), Before);
}

void TestFrameTervunMSG::settingsWithoutEngine() {
    start();
    // With no engine in the folder, the engine state reads 0.
    QCOMPARE(int(tervun_dll::TRVDllState), 0);
    const TTervunDataPAS Before = frame().EngineDataPAS;
    // The error box must appear while the main window is still enabled.
    Boxes->OnBox = [this](const platform::MessageBoxCall &) {
        QVERIFY(Window->get()->isEnabled());
    };
    QTest::mouseClick(ui().B_Einstellungen, Qt::LeftButton);
    QCOMPARE(Boxes->Calls.size(), size_t(1));
    QCOMPARE(Boxes->Calls[0].Style, MB_OK | MB_ICONERROR);
    QVERIFY(Window->get()->isEnabled());
    // The record is unchanged when no dialog could open.
    CompareRecords(frame().EngineDataPAS, Before);
}

void TestFrameTervunMSG::settingsWithEngine() {
    start("engine_complete");
    // With the fixture engine installed, the state reads 3, as settingsWithEngine expects here.
    QCOMPARE(int(tervun_dll::TRVDllState), 3);
    FixtureSeen *Seen = FixtureObservationsOf(Dir->path() + tervun_dll::EngineFileName());
    QVERIFY(Seen != nullptr);
    Dialog = {};
    // Dialog is reset before the callback goes in, so only this click's dialog is counted.
    Seen->OnPrefDialog = LookAtDialog;

    TTervunDataPAS &Record = frame().EngineDataPAS;
    Record.Passphrase1 = "bisher";
    // The file frame's record is copied before the dialog, to show later that the dialog does not
    // touch it.
    const TTervunDataPAS FileBefore = (*Window)->form().Frame_Tervun1->EngineDataPAS;
    QTest::mouseClick(ui().B_Einstellungen, Qt::LeftButton);
    // The callback is removed at once, so the global Dialog is not written after this test.
    Seen->OnPrefDialog = nullptr;

    QVERIFY(Boxes->Calls.empty());
    QCOMPARE(Dialog.Calls, 1);
    // The main window is disabled while the dialog is open and enabled again afterwards.
    QVERIFY(!Dialog.MainWindowEnabled);
    QVERIFY(Window->get()->isEnabled());
    // The dialog saw this frame's record, its window and no file names.
    QCOMPARE(Dialog.Passphrase1, std::string("bisher"));
    QCOMPARE(Dialog.CipherRounds, 1);
    // The dialog's window handle is the message frame itself, not the main window.
    QCOMPARE(Seen->PrefWindow, static_cast<TRVWindowHandle>(static_cast<QWidget *>(&frame())));
    QVERIFY(Seen->PrefSourceNull && Seen->PrefTargetNull);
    // The record goes to the dialog with no source or target file and EngineParam1 at 0.
    QCOMPARE(Seen->PrefEngineParam1, 0);

    // What the dialog left is the record now; the file frame keeps its own.
    QCOMPARE(Record.Passphrase1, std::string("vom Dialog"));
    QCOMPARE(Record.Passphrase2, std::string());
    QVERIFY(Record.MatrixName == u"Fixture Matrix");
    QCOMPARE(Record.CipherRounds, 3);
    QCOMPARE(Record.MatrixSize, 512);
    QCOMPARE(Record.UseMMX, 1);
    QCOMPARE(Record.EngineParam2, 9);
    QCOMPARE(Record.Matrix[1], uint8_t(254));
    QVERIFY(Record.SourceFile.empty() && Record.TargetFile.empty());
    QCOMPARE(Record.EngineParam1, 0);
    // Only the message frame's record takes what the dialog left.
    CompareRecords((*Window)->form().Frame_Tervun1->EngineDataPAS, FileBefore);

    // The next message is made with it.
    memo()->setPlainText("Mit den neuen Einstellungen");
    ui().B_Encode->click();
    // Only the first Base64 line is compared; it already depends on the new record.
    QCOMPARE(MemoOf(memo()).split(u'\n').mid(1, 1),
             ArmourLines(Record, "Mit den neuen Einstellungen").mid(0, 1));
}

void TestFrameTervunMSG::encryptWithoutPassphrase_data() {
    QTest::addColumn<QString>("language"); // the module applied; empty: none
    QTest::addColumn<QString>("passphrase1");
    QTest::addColumn<QString>("passphrase2");
    QTest::addColumn<QString>("refusal"); // empty: encrypted
    const QString German = "Zum Verschlüsseln ist eine Passphrase nötig. Bitte geben Sie in den "
                           "Einstellungen eine Passphrase ein.";
    const QString English =
        "Encrypting needs a passphrase. Please enter a passphrase in the settings.";
    // Without a module the box speaks the system's language.
    const bool GermanSystem = QLocale::system().language() == QLocale::German;
    // The no-module row expects German on a German system and English on any other.
    QTest::newRow("none, no module") << ""
                                     << ""
                                     << "" << (GermanSystem ? German : English);
    QTest::newRow("none, German") << "german"
                                  << ""
                                  << "" << German;
    QTest::newRow("none, English") << "english"
                                   << ""
                                   << "" << English;
    // One passphrase is enough; only when both are empty is encryption refused.
    QTest::newRow("only the first") << ""
                                    << "eins"
                                    << ""
                                    << "";
    QTest::newRow("only the second") << ""
                                     << ""
                                     << "zwei"
                                     << "";
}

void TestFrameTervunMSG::encryptWithoutPassphrase() {
    QFETCH(QString, language);
    QFETCH(QString, passphrase1);
    QFETCH(QString, passphrase2);
    QFETCH(QString, refusal);
    start();
    if (!language.isEmpty()) {
        // The module is copied into the test folder and loaded by its file name; state 3 means it
        // loaded.
        const std::string Module = "lng." + language.toStdString() + ".so";
        Dir->installModule(LanguageModulePath(language.toStdString()), Module);
        lang_texts::LoadLanguage(Module);
        QCOMPARE(lng_dll::LngDllState, uint8_t(3));
    }
    // The record as a fresh start leaves it, with the passphrases of the row.
    TTervunDataPAS &Record = frame().EngineDataPAS;
    // A freshly built window starts with both passphrases empty, and the row fills them in.
    QVERIFY(Record.Passphrase1.empty() && Record.Passphrase2.empty());
    Record.Passphrase1 = passphrase1.toStdString();
    Record.Passphrase2 = passphrase2.toStdString();
    const QString Text = "Treffpunkt um acht.\nBis dann!";
    memo()->setPlainText(Text);
    Boxes->OnBox = [this](const platform::MessageBoxCall &) { verifyControlsEnabled(true); };
    QTest::mouseClick(ui().B_Encode, Qt::LeftButton);

    // An empty refusal means the row must encrypt, and the message must decrypt back to Text.
    if (refusal.isEmpty()) {
        QVERIFY(Boxes->Calls.empty());
        QCOMPARE(memo()->document()->firstBlock().text(), BeginLine);
        ui().B_Decode->click();
        QCOMPARE(MemoOf(memo()), Text);
    } else {
        // The refusal is a warning with the main window as owner. The memo keeps its text, and the
        // controls stay enabled while the box shows.
        QCOMPARE(Boxes->Calls.size(), size_t(1));
        QCOMPARE(QString::fromStdU16String(Boxes->Calls[0].Text), refusal);
        QCOMPARE(Boxes->Calls[0].Caption, std::u16string(u"TERVUN Kestrum"));
        QCOMPARE(Boxes->Calls[0].Style, MB_OK | MB_ICONWARNING);
        QCOMPARE(Boxes->Calls[0].Owner, static_cast<QWidget *>(Window->get()));
        QCOMPARE(MemoOf(memo()), Text);
        verifyControlsEnabled(true);

        // A message made without passphrases, as peers may still send one, decrypts.
        Boxes->Calls.clear();
        // Armour made with the current, passphrase-less record: the passphrase check applies only
        // to encrypting.
        memo()->setPlainText(BeginLine + "\n" + ArmourLines(Record, Text.toUtf8()).join(u'\n') +
                             "\n" + EndLine);
        QTest::mouseClick(ui().B_Decode, Qt::LeftButton);
        QVERIFY(Boxes->Calls.empty());
        QCOMPARE(MemoOf(memo()), Text);
    }
    // The next row starts without the language.
    if (!language.isEmpty()) {
        // Dropping the window and folder makes the next start() build a fresh window without the
        // loaded language.
        Window.reset();
        Dir.reset();
    }
}

void TestFrameTervunMSG::undoAfterDecryption_data() {
    QTest::addColumn<bool>("rightPassphrase");
    // By keyboard: the button pressed while the memo has the keyboard (as with its mnemonic),
    // then Ctrl+Z. Else by mouse: the button, then the memo's context menu.
    QTest::addColumn<bool>("byKeyboard");
    // The right passphrase is only tested by keyboard, the wrong one both ways.
    QTest::newRow("wrong passphrase, keyboard") << false << true;
    QTest::newRow("wrong passphrase, mouse") << false << false;
    QTest::newRow("right passphrase, keyboard") << true << true;
}

void TestFrameTervunMSG::undoAfterDecryption() {
    QFETCH(bool, rightPassphrase);
    QFETCH(bool, byKeyboard);
    start();
    frame().EngineDataPAS = TestRecord();
    const QString Secret = "Treffpunkt um acht.\nBitte pünktlich sein.";
    // Text around the message, a Shift+Return break and blanks: all of it must come back.
    const QString Received =
        "Hallo Bob,\u2028hier ist sie:\n  " + BeginLine + "\n" +
        ArmourLines(TestRecord(), Secret.toUtf8().replace("\n", "\r\n")).join(u'\n') + "\n" +
        EndLine + "\t\n\nGruß\nAlice";
    memo()->setPlainText(Received);
    // The raw text, so the U+2028 break, the blanks and the tab are compared too.
    const QString Before = memo()->document()->toRawText();
    // A wrong passphrase still decrypts, only to other bytes, so there is something to undo either
    // way.
    if (!rightPassphrase)
        frame().EngineDataPAS.Passphrase1 += "!";
    // Key presses for Undo are sent to the main window, which passes them to the focused memo.
    QWindow *Keyboard = (*Window)->windowHandle();
    if (byKeyboard) {
        (*Window)->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Window->get()));
        memo()->setFocus();
        // click() presses the button without moving focus away from the memo.
        ui().B_Decode->click();
    } else {
        QTest::mouseClick(ui().B_Decode, Qt::LeftButton);
    }
    QVERIFY(Boxes->Calls.empty());
    // The memo changed in both cases, since a wrong passphrase gives no box.
    QVERIFY(memo()->document()->toRawText() != Before);
    QCOMPARE(MemoOf(memo()) == Secret, rightPassphrase);

    if (byKeyboard) {
        // Focus is still on the memo after decrypting, so Ctrl+Z reaches it.
        QCOMPARE((*Window)->focusWidget(), static_cast<QWidget *>(memo()));
        QTest::keySequence(Keyboard, QKeySequence::Undo);
    } else {
        const std::unique_ptr<QMenu> Menu(memo()->createStandardContextMenu());
        // The Undo entry of the memo's standard menu, found by its object name; it must be there
        // and enabled.
        auto *Undo = Menu->findChild<QAction *>("edit-undo");
        QVERIFY(Undo != nullptr && Undo->isEnabled());
        Undo->trigger();
    }
    // One undo step brings back the received text as it was, character for character.
    QCOMPARE(memo()->document()->toRawText(), Before);

    // Nothing was lost: with the right passphrase the same memo decrypts.
    frame().EngineDataPAS = TestRecord();
    // The restored memo is still a complete message.
    QTest::mouseClick(ui().B_Decode, Qt::LeftButton);
    QCOMPARE(MemoOf(memo()), Secret);
}

void TestFrameTervunMSG::noUndoAfterEncryption() {
    start();
    frame().EngineDataPAS = TestRecord();
    // Typed and pasted, as a user writes a message: every step is in the undo history.
    memo()->setFocus();
    QTest::keyClicks(memo(), "Geheim");
    // Typed text and pasted text make several steps in the undo history.
    memo()->insertPlainText(" und vertraulich");
    QVERIFY(memo()->document()->isUndoAvailable());
    // Encrypting clears the undo and redo history, so the plaintext can no longer be brought back.
    QTest::mouseClick(ui().B_Encode, Qt::LeftButton);
    const QString Message = MemoOf(memo());
    QVERIFY(Message.startsWith(BeginLine));

    QVERIFY(!memo()->document()->isUndoAvailable());
    QVERIFY(!memo()->document()->isRedoAvailable());
    // Ctrl+Z does nothing, and the menu's Undo entry is disabled.
    QTest::keyClick(memo(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(MemoOf(memo()), Message);
    const std::unique_ptr<QMenu> Menu(memo()->createStandardContextMenu());
    auto *Undo = Menu->findChild<QAction *>("edit-undo");
    QVERIFY(Undo != nullptr && !Undo->isEnabled());

    // Decrypting it and undoing that gives back the message, and no step further back.
    QTest::mouseClick(ui().B_Decode, Qt::LeftButton);
    // Decrypting is one undoable step on top of the message.
    QCOMPARE(MemoOf(memo()), QString("Geheim und vertraulich"));
    QTest::keyClick(memo(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(MemoOf(memo()), Message);
    // Undoing the decryption gives back the message, but the plaintext from before encryption is
    // still out of reach.
    QVERIFY(!memo()->document()->isUndoAvailable());
}

// Builds a QApplication and runs every private slot as a test, each between init() and cleanup().
QTEST_MAIN(TestFrameTervunMSG)
#include "tst_frame_trvmsg.moc"
