// The password generator frame: its design state, the click with the frame and the side menu
// locked, the passwords of each class choice, the button state, the clipboard and the layout.
#include "frames/frame_passgen.h"

#include "tests/support/test_support.h"
#include "ui_frame_passgen.h"
#include "ui_hauptfenster.h"
#include "window/hauptfenster.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <set>

using namespace testsupport;

namespace {

// passwords() checks every generated character against these four class sets. A character the
// frame draws from a chosen class but that is absent here makes that test fail.
const QString Lower = "abcdefghijklmnopqrstuvwxyz";
const QString Upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const QString Digits = "0123456789";
// The escapes give a literal double quote and a literal backslash, so the set holds 31 characters.
const QString Specials = "!\"#$%&'()*+,-./:;<=>?@[\\]^_{|}~";
// With CB_Similar unchecked, passwords() drops these six from the allowed alphabet. With it
// checked, lookAlikesWhenAllowed() expects each of them to show up.
const QString Similar = "lI10Oo";

// Each test builds its own instance. Dir is declared before W, so it is constructed first and
// destroyed last. The frame pointer is taken in the body, once both members exist.
struct PGenWindow {
    PGenWindow() {
        Frame = W->form().Frame_PGen1;
        Frame->show();
    }
    // Every widget check goes through this, so the tests reach the frame's generated form
    // directly.
    Ui::TFrame_PGen &form() const { return Frame->form(); }

    // Sets the four class boxes, the look-alike box and the length through the widgets' own
    // setters. setChecked emits toggled only when the state really changes, so the frame reacts as
    // it would to the user.
    void choose(bool LowerCase, bool UpperCase, bool Numbers, bool Special, bool Alike,
                int Count) const {
        form().CB_lowerCase->setChecked(LowerCase);
        form().CB_upperCase->setChecked(UpperCase);
        form().CB_numbers->setChecked(Numbers);
        form().CB_specialChars->setChecked(Special);
        form().CB_Similar->setChecked(Alike);
        form().SE_Count->setValue(Count);
    }

    // Reads the memo right after click() returns. Every test that uses this counts on the password
    // being written before the click comes back.
    QString generate() const {
        form().B_Generate->click();
        return form().M_Passwort->toPlainText();
    }

    TempAppDir Dir;
    MainWindow W;
    TFrame_PGen *Frame = nullptr;
};

// Used only while passwords() builds the allowed alphabet.
bool Contains(const QString &Set, QChar Char) {
    return Set.contains(Char);
}

} // namespace

class TestFramePGen : public QObject {
    Q_OBJECT

private slots:
    void designState();
    void clickLocksFrameAndSideMenu();
    void passwords_data();
    void passwords();
    void lookAlikesWhenAllowed();
    void generateButtonFollowsClassBoxes();
    void clipboardTakesTheMemoAsEdited();
    void twoClicksDiffer();
    void frameResize();
};

// Checks the frame as loaded, before any input: captions, box states, the length range and the
// fixed positions.
void TestFramePGen::designState() {
    PGenWindow T;
    const Ui::TFrame_PGen &F = T.form();
    QCOMPARE(F.CB_lowerCase->text(), QString("abc..."));
    QCOMPARE(F.CB_upperCase->text(), QString("ABC..."));
    QCOMPARE(F.CB_numbers->text(), QString("123..."));
    QCOMPARE(F.CB_specialChars->text(), QString("!/&&..."));
    QCOMPARE(F.CB_Similar->text(), QString("Ähnliche Zeichen verwenden (z. B.: i, l, I, O, 0)"));
    QCOMPARE(F.L_Count->text(), QString("Anzahl Stellen:"));
    QCOMPARE(F.B_Generate->text(), QString("&Erzeugen"));
    // All four class boxes start checked and the look-alike box starts unchecked.
    for (QCheckBox *Box : {F.CB_lowerCase, F.CB_upperCase, F.CB_numbers, F.CB_specialChars})
        QVERIFY(Box->isChecked());
    QVERIFY(!F.CB_Similar->isChecked());
    // The length range is 4 to 1024 with 8 as default; the data rows of passwords() use both ends.
    QCOMPARE(F.SE_Count->minimum(), 4);
    QCOMPARE(F.SE_Count->maximum(), 1024);
    QCOMPARE(F.SE_Count->value(), 8);
    QVERIFY(F.B_Generate->isEnabled());
    QCOMPARE(F.B_Generate->x(), 64);
    QCOMPARE(F.L_Count->x(), 5);
    // The clipboard button shows an icon and no caption.
    QVERIFY(F.SB_Clipboard->text().isEmpty());
    QVERIFY(!F.SB_Clipboard->icon().isNull());
    QCOMPARE(F.M_Passwort->pos(), QPoint(5, 136));
    // The memo stays editable, because clipboardTakesTheMemoAsEdited types into it.
    QVERIFY(!F.M_Passwort->isReadOnly());
    QVERIFY(F.M_Passwort->toPlainText().isEmpty());
    QCOMPARE(F.M_Passwort->font().pixelSize(), 16);
    QCOMPARE(F.M_Passwort->font().families().value(0), QString("Courier New"));
    // A narrow and a wide letter with equal advances show a fixed-pitch font, whichever family the
    // system actually picked.
    const QFontMetrics Metrics(F.M_Passwort->font());
    QCOMPARE(Metrics.horizontalAdvance('i'), Metrics.horizontalAdvance('W'));
    // The main window keeps the frame's own resize handler.
    QVERIFY(T.Frame->onResizeBound());
}

void TestFramePGen::clickLocksFrameAndSideMenu() {
    PGenWindow T;
    // Length 4 with all classes needs many tries, with the queue served between them.
    T.choose(true, true, true, true, false, 4);
    // Counts the probe's ticks while the memo is still empty, that is, while this click's
    // generation runs.
    int Served = 0;
    bool AlwaysLocked = true;
    // A zero-interval timer fires each time the event loop runs. Inside a click it can only tick
    // if the frame serves the queue while it generates.
    QTimer Probe;
    Probe.setInterval(0);
    // Until the password is set, the memo is empty and the frame and side menu are locked.
    connect(&Probe, &QTimer::timeout, this, [&] {
        // Once the password is in the memo, later ticks say nothing about the locked state and are
        // not counted.
        if (!T.form().M_Passwort->toPlainText().isEmpty())
            return;
        ++Served;
        // A single tick with the frame or either side entry enabled turns this false for the rest
        // of the test.
        AlwaysLocked = AlwaysLocked && !T.Frame->isEnabled() && !T.W->form().LB_PGen->isEnabled() &&
                       !T.W->form().LB_Wipe->isEnabled();
    });
    Probe.start();
    // A password may fit on the first try (a few percent at this length): click until one
    // needed more tries, which serve the queue between them.
    for (int Click = 0; Click < 40 && Served < 2; ++Click) {
        // An empty memo makes the probe count again for this click.
        T.form().M_Passwort->clear();
        Served = 0;
        T.form().B_Generate->click();
    }
    Probe.stop();

    // Two ticks show the queue was served during generation. AlwaysLocked shows everything was
    // disabled at each tick.
    QVERIFY(Served >= 2);
    QVERIFY(AlwaysLocked);
    // Afterwards the password has length 4, and the frame and the side entries are enabled again.
    QCOMPARE(T.form().M_Passwort->toPlainText().size(), 4);
    QVERIFY(T.Frame->isEnabled());
    QVERIFY(T.W->form().LB_PGen->isEnabled());
    QVERIFY(T.W->form().LB_Wipe->isEnabled());
}

void TestFramePGen::passwords_data() {
    QTest::addColumn<bool>("lower");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("numbers");
    QTest::addColumn<bool>("special");
    QTest::addColumn<bool>("similar");
    QTest::addColumn<int>("count");
    // Sets how many passwords each row generates and checks.
    QTest::addColumn<int>("clicks");
    // Length 4 with four classes leaves exactly one character per class. That is the tightest
    // case, so it repeats 20 times.
    QTest::newRow("length 4, all classes") << true << true << true << true << false << 4 << 20;
    QTest::newRow("default") << true << true << true << true << false << 8 << 5;
    // Digits without look-alikes leave only 2 to 9, eight characters, to fill 1024 places.
    QTest::newRow("digits, no look-alikes")
        << false << false << true << false << false << 1024 << 2;
    QTest::newRow("specials only") << false << false << false << true << true << 300 << 2;
    QTest::newRow("letters, 1024") << true << true << false << false << true << 1024 << 2;
    QTest::newRow("all, 1024, look-alikes") << true << true << true << true << true << 1024 << 2;
}

void TestFramePGen::passwords() {
    QFETCH(bool, lower);
    QFETCH(bool, upper);
    QFETCH(bool, numbers);
    QFETCH(bool, special);
    QFETCH(bool, similar);
    QFETCH(int, count);
    QFETCH(int, clicks);
    PGenWindow T;
    T.choose(lower, upper, numbers, special, similar, count);
    // The allowed alphabet is the union of the chosen classes, minus the look-alikes unless
    // similar is set. For example, numbers only without look-alikes gives "23456789".
    QString Allowed;
    for (const auto &[On, Set] : {std::pair{lower, Lower}, std::pair{upper, Upper},
                                  std::pair{numbers, Digits}, std::pair{special, Specials}})
        if (On)
            for (QChar Char : Set)
                if (similar || !Contains(Similar, Char))
                    Allowed += Char;

    for (int Click = 0; Click < clicks; ++Click) {
        const QString Password = T.generate();
        // The length must be exactly the chosen count.
        QCOMPARE(Password.size(), count);
        for (qsizetype K = 0; K < Password.size(); ++K) {
            QVERIFY2(Allowed.contains(Password[K]), qPrintable(Password));
            // No character may equal any of the four before it. For K = 2 only Back 1 and 2 are
            // checked, since Back may not exceed K.
            for (qsizetype Back = 1; Back <= 4 && Back <= K; ++Back)
                QVERIFY2(Password[K] != Password[K - Back], qPrintable(Password));
        }
        // True when any character of the password lies in Set.
        const auto Has = [&Password](const QString &Set) {
            for (QChar Char : Password)
                if (Set.contains(Char))
                    return true;
            return false;
        };
        // A chosen class must occur at least once, and an unchosen class never.
        QCOMPARE(Has(Lower), lower);
        QCOMPARE(Has(Upper), upper);
        QCOMPARE(Has(Digits), numbers);
        QCOMPARE(Has(Specials), special);
        // Four places with one character per class means four distinct characters; the set size
        // checks that on its own.
        if (count == 4)
            QCOMPARE(std::set<QChar>(Password.begin(), Password.end()).size(), std::size_t(4));
    }
}

void TestFramePGen::lookAlikesWhenAllowed() {
    PGenWindow T;
    // Three passwords of 1024 characters, drawn from every class with look-alikes allowed.
    T.choose(true, true, true, true, true, 1024);
    std::set<QChar> Seen;
    for (int Click = 0; Click < 3; ++Click) {
        const QString Password = T.generate();
        Seen.insert(Password.begin(), Password.end());
    }
    // count() on a std::set is 0 or 1, so each look-alike must occur in at least one of the three
    // passwords.
    for (QChar Char : Similar)
        QVERIFY2(Seen.count(Char) == 1, qPrintable(QString(Char)));
}

void TestFramePGen::generateButtonFollowsClassBoxes() {
    PGenWindow T;
    const Ui::TFrame_PGen &F = T.form();
    // All four classes are off and look-alikes are on.
    T.choose(false, false, false, false, true, 8);
    QVERIFY(!F.B_Generate->isEnabled());
    // A click then does nothing.
    F.M_Passwort->setPlainText("keep");
    F.B_Generate->click();
    QCOMPARE(F.M_Passwort->toPlainText(), QString("keep"));
    // The look-alike box has no say.
    F.CB_Similar->setChecked(false);
    QVERIFY(!F.B_Generate->isEnabled());

    // Any single class box enables the button, and unchecking it disables the button again.
    for (QCheckBox *Box : {F.CB_lowerCase, F.CB_upperCase, F.CB_numbers, F.CB_specialChars}) {
        Box->setChecked(true);
        QVERIFY(F.B_Generate->isEnabled());
        Box->setChecked(false);
        QVERIFY(!F.B_Generate->isEnabled());
    }
}

void TestFramePGen::clipboardTakesTheMemoAsEdited() {
    PGenWindow T;
    const Ui::TFrame_PGen &F = T.form();
    T.generate();
    // Typing at the end appends text to the generated password.
    F.M_Passwort->moveCursor(QTextCursor::End);
    QTest::keyClicks(F.M_Passwort, "-mein Zusatz");
    const QString Edited = F.M_Passwort->toPlainText();
    QVERIFY(Edited.endsWith("-mein Zusatz"));

    // The button copies the memo as it stands now, not the last generated password.
    QTest::mouseClick(F.SB_Clipboard, Qt::LeftButton);
    const QMimeData *Data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(Data != nullptr);
    QCOMPARE(Data->text(), Edited);
    // Besides the text, the clipboard data carries an entry under this hint format whose bytes are
    // exactly "secret".
    QCOMPARE(Data->data("x-kde-passwordManagerHint"), QByteArray("secret"));
    // Clearing leaves no password on the shared clipboard after the test.
    QGuiApplication::clipboard()->clear();
}

void TestFramePGen::twoClicksDiffer() {
    PGenWindow T;
    T.choose(true, true, true, true, false, 16);
    const QString First = T.generate();
    // Copied before the second click, because that click replaces SeedText.
    const std::string FirstSeed = T.Frame->SeedText;
    const QString Second = T.generate();
    QVERIFY(First != Second);
    QVERIFY(FirstSeed != T.Frame->SeedText);
    // The last seeding step's text ends with the counter reading and 32 random bytes in hex.
    const std::string &Seed = T.Frame->SeedText;
    // The text is longer than 64 characters, so the hex tail cannot be the whole text.
    QVERIFY(Seed.size() > 64);
    // The last 64 characters are lower-case hex digits only, two per random byte.
    QVERIFY(Seed.find_first_not_of("0123456789abcdef", Seed.size() - 64) == std::string::npos);
    // For example, a counter of 123456 has six characters, so the text must read "123456" from
    // size - 64 - 6, right before the hex tail.
    const std::string Counter = std::to_string(T.Frame->PerfCounter);
    QCOMPARE(Seed.substr(Seed.size() - 64 - Counter.size(), Counter.size()), Counter);
}

void TestFramePGen::frameResize() {
    PGenWindow T;
    const Ui::TFrame_PGen &F = T.form();
    // Longer captions, as a language module may set them, then a resize of the frame.
    F.B_Generate->setText("&Ein neues Passwort erzeugen");
    F.L_Count->setText("Anzahl der Stellen im Passwort:");
    // The size is chosen so the margins below give round numbers.
    T.Frame->resize(800, 520);

    // The left edge at 5 and the top at 136 stay. The width is 800 - 5 - 5 = 790 and the height is
    // 520 - 136 - 100 = 284.
    QCOMPARE(F.M_Passwort->geometry(), QRect(5, 136, 790, 520 - 136 - 100));
    // Button and label widths follow their size hints, so the longer captions widen them.
    QCOMPARE(F.B_Generate->width(), F.B_Generate->sizeHint().width());
    // The clipboard button keeps a 20 pixel gap after the generate button, and the spin box keeps
    // a 10 pixel gap after the label.
    QCOMPARE(F.SB_Clipboard->x(), F.B_Generate->x() + F.B_Generate->width() + 20);
    QCOMPARE(F.L_Count->width(), F.L_Count->sizeHint().width());
    QCOMPARE(F.SE_Count->x(), F.L_Count->x() + F.L_Count->width() + 10);
    // The longer label pushes the spin box past x = 200.
    QVERIFY(F.SE_Count->x() > 200);
}

QTEST_MAIN(TestFramePGen)
#include "tst_frame_passgen.moc"
