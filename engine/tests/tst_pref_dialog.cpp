// The engine's settings dialog, driven as a user would, through the built module.
#include "engine_module.h"
#include "standard_matrix.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>

using tervun_engine::kMatrixBytes;
using tervun_engine::kStandardMatrix;
using tervun_engine::testing::EngineModule;

// Each slot builds a record, opens the dialog through EngineModule, drives widgets found by object
// name, then checks what pref_dialog returned and wrote back. QtTest runs the slots in order on
// one object, so p1, p2 and name are shared. okWritesTheEightFields and
// untouchedPassphrasesKeepTheirBytes reassign p1, and later slots start from that changed text.
class TestPrefDialog : public QObject {
    Q_OBJECT

    EngineModule engine;
    std::string p1 = "alt eins", p2 = "alt zwei";
    std::u16string name = u"Meine Matrix";

    TTervunData settings_record() {
        TTervunData d{}; // file names null and EngineParam1 0, as the message frame hands it
        d.Passphrase1 = p1.c_str();
        d.Passphrase2 = p2.c_str();
        d.MatrixName = name.c_str();
        d.CipherRounds = 1;
        d.MatrixSize = 128;
        d.UseMMX = 0;
        d.EngineParam2 = 5;
        // A 0x33 fill shows any matrix replacement at Matrix[0]; Reserved[2] marks a byte the
        // dialog must leave alone.
        std::memset(d.Matrix, 0x33, kMatrixBytes);
        d.Reserved[2] = 0x77;
        return d;
    }

    // Runs the dialog on data from a frame inside a disabled main window, as the program does,
    // and lets `act` work on the open dialog.
    int32_t run_dialog(TTervunData &data, const std::function<void(QDialog *)> &act) {
        QWidget main_window;
        QWidget frame(&main_window);
        main_window.show();
        main_window.setEnabled(false);
        bool acted = false;
        // pref_dialog blocks in the dialog's own loop, so the checks and actions are queued with a
        // zero timer before the call. They run once the dialog is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->parentWidget(), &frame);
            QVERIFY(dialog->isEnabled());
            acted = true;
            act(dialog);
        });
        // Returns when the dialog closes: 1 after OK and 0 after cancel, as the slots expect.
        const int32_t result = engine.pref_dialog(&frame, &data);
        main_window.setEnabled(true);
        if (!acted)
            qWarning("the dialog was not shown");
        // -1 keeps "never shown" apart from both real results.
        return acted ? result : -1;
    }

    template <typename T> static T *child(QDialog *dialog, const char *name) {
        T *w = dialog->findChild<T *>(QString::fromLatin1(name));
        // A missing widget name ends the whole run, since the slots depend on these object names.
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }

    // Replaces the text as typing over a selection does (keyClicks knows only ASCII).
    static void type_into(QLineEdit *edit, const QString &text) {
        edit->selectAll();
        // Insert over a full selection replaces the old text in one step, including non-ASCII
        // text.
        edit->insert(text);
    }

private slots:
    // Changes every setting through its widget, accepts, and checks the eight settings fields,
    // then checks that the file names, EngineParam1 and Reserved are unchanged.
    void okWritesTheEightFields() {
        TTervunData data = settings_record();
        const int32_t result = run_dialog(data, [](QDialog *d) {
            auto *e1 = child<QLineEdit>(d, "E_Passphrase1");
            auto *e2 = child<QLineEdit>(d, "E_Passphrase2");
            QCOMPARE(e1->echoMode(), QLineEdit::Password);
            QCOMPARE(e2->echoMode(), QLineEdit::Password);
            QCOMPARE(e1->text(), QStringLiteral("alt eins"));
            // The show box switches both fields from Password to Normal echo.
            child<QCheckBox>(d, "CB_ShowPassphrases")->setChecked(true);
            QCOMPARE(e1->echoMode(), QLineEdit::Normal);
            QCOMPARE(e2->echoMode(), QLineEdit::Normal);
            type_into(e1, QStringLiteral("Grüne Äpfel"));
            type_into(e2, QStringLiteral("zwei"));
            QTest::mouseClick(child<QPushButton>(d, "B_StandardMatrix"), Qt::LeftButton);
            QCOMPARE(child<QLineEdit>(d, "E_MatrixName")->text(),
                     QStringLiteral("Standard Matrix"));
            child<QSpinBox>(d, "SE_CipherRounds")->setValue(7);
            auto *size = child<QComboBox>(d, "CB_MatrixSize");
            QCOMPARE(size->count(), 4);
            size->setCurrentIndex(size->findText(QStringLiteral("512")));
            child<QCheckBox>(d, "CB_UseMMX")->setChecked(true);
            child<QSpinBox>(d, "SE_EngineParam2")->setValue(2);
            QTest::mouseClick(child<QPushButton>(d, "B_OK"), Qt::LeftButton);
        });
        QCOMPARE(result, 1);
        // The umlauts must arrive as UTF-8 bytes.
        QCOMPARE(QByteArray(data.Passphrase1), QByteArray("Gr\xc3\xbcne \xc3\x84pfel"));
        QCOMPARE(QByteArray(data.Passphrase2), QByteArray("zwei"));
        QVERIFY(data.Passphrase1 != p1.c_str());
        QCOMPARE(QString::fromUtf16(data.MatrixName), QStringLiteral("Standard Matrix"));
        QCOMPARE(data.CipherRounds, 7);
        QCOMPARE(data.MatrixSize, 512);
        QCOMPARE(data.UseMMX, 1);
        QCOMPARE(data.EngineParam2, 2);
        QVERIFY(std::memcmp(data.Matrix, kStandardMatrix.data(), kMatrixBytes) == 0);
        QCOMPARE(data.SourceFile, nullptr);
        QCOMPARE(data.TargetFile, nullptr);
        QCOMPARE(data.EngineParam1, 0);
        QCOMPARE(data.Reserved[2], uint8_t(0x77));
        // The engine's texts survive the caller's own texts changing.
        p1.assign("überschrieben");
        QCOMPARE(QByteArray(data.Passphrase1), QByteArray("Gr\xc3\xbcne \xc3\x84pfel"));
    }

    // Even after edits and the standard matrix button, cancel must leave the record exactly as it
    // was.
    void cancelKeepsEveryField() {
        TTervunData data = settings_record();
        TTervunData before = data;
        const int32_t result = run_dialog(data, [](QDialog *d) {
            type_into(child<QLineEdit>(d, "E_Passphrase1"), QStringLiteral("anders"));
            child<QSpinBox>(d, "SE_CipherRounds")->setValue(9);
            QTest::mouseClick(child<QPushButton>(d, "B_StandardMatrix"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(d, "B_Abbrechen"), Qt::LeftButton);
        });
        QCOMPARE(result, 0);
        // memcmp over the whole struct also compares the text pointers, so even an equal text in a
        // new buffer fails.
        QVERIFY(std::memcmp(&data, &before, sizeof data) == 0);
    }

    void returnInAPassphraseFieldMeansOk() {
        TTervunData data = settings_record();
        const int32_t result = run_dialog(data, [](QDialog *d) {
            auto *e2 = child<QLineEdit>(d, "E_Passphrase2");
            e2->setFocus();
            type_into(e2, QStringLiteral("neu"));
            QTest::keyClick(e2, Qt::Key_Return);
        });
        QCOMPARE(result, 1);
        QCOMPARE(QByteArray(data.Passphrase2), QByteArray("neu"));
        QCOMPARE(data.Matrix[0], uint8_t(0x33)); // the matrix was not replaced
    }

    void untouchedPassphrasesKeepTheirBytes() {
        // An untouched field must hand back the original bytes, not the result of decoding and
        // re-encoding them.
        p1 = "\xff\xfe roh"; // not UTF-8: must come back byte for byte
        TTervunData data = settings_record();
        const int32_t result = run_dialog(data, [](QDialog *d) {
            QTest::mouseClick(child<QPushButton>(d, "B_OK"), Qt::LeftButton);
        });
        QCOMPARE(result, 1);
        QCOMPARE(QByteArray(data.Passphrase1), QByteArray("\xff\xfe roh"));
        QCOMPARE(QString::fromUtf16(data.MatrixName), QStringLiteral("Meine Matrix"));
        QCOMPARE(data.Matrix[0], uint8_t(0x33));
    }

    // Every caption of the dialog in the language of the default locale, none in the other.
    void captionsFollowTheDefaultLocale_data() {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("German") << QLocale::German
                                << QStringList{"TERVUN Engine - Einstellungen",
                                               "Passphrasen anzeigen",
                                               "Standardmatrix",
                                               "Matrix laden …",
                                               "MMX-Wortform verwenden",
                                               "Abbrechen",
                                               "Verschlüsselungsrunden",
                                               "Matrixgröße",
                                               "Schlüsselableitung (Stärke)",
                                               "Kennung ",
                                               "Durchgänge"};
        QTest::newRow("English") << QLocale::English << QStringList{"TERVUN Engine - Settings",
                                                                    "Show passphrases",
                                                                    "Standard matrix",
                                                                    "Load matrix …",
                                                                    "Use the MMX word form",
                                                                    "Cancel",
                                                                    "Cipher rounds",
                                                                    "Matrix size",
                                                                    "Key derivation (strength)",
                                                                    "Fingerprint ",
                                                                    "passes"};
    }
    void captionsFollowTheDefaultLocale() {
        QFETCH(QLocale::Language, language);
        QFETCH(QStringList, captions);
        // The default locale is process-wide, so the old one is saved here and restored at 529
        // before the checks can fail.
        const QLocale before;
        QLocale::setDefault(QLocale(language));
        QString shown;
        TTervunData data = settings_record();
        // Collects the title, every button text and every label text joined by '|', then rejects
        // the dialog.
        run_dialog(data, [&shown](QDialog *d) {
            shown = d->windowTitle();
            for (const QAbstractButton *b : d->findChildren<QAbstractButton *>())
                shown += u'|' + b->text();
            for (const QLabel *l : d->findChildren<QLabel *>())
                shown += u'|' + l->text();
            d->reject();
        });
        QLocale::setDefault(before);
        for (const QString &caption : captions)
            QVERIFY2(shown.contains(caption), qPrintable(caption + QStringLiteral(" in ") + shown));
        // English must also show no umlaut or German word left over.
        if (language == QLocale::English)
            for (const char *german : {"ä", "ö", "ü", "Matrixgr", "anzeigen", "Abbrechen"})
                QVERIFY2(!shown.contains(QString::fromUtf8(german)), qPrintable(shown));
    }

    // A zeroed record has null texts and zero numbers; MatrixSize 300 is out of range. OK must
    // write non-null empty texts and bring size, rounds and strength to 128, 1 and 1.
    void nullTextsAreAccepted() {
        TTervunData data{};
        data.MatrixSize = 300; // shown, and written back, as 128
        const int32_t result = run_dialog(data, [](QDialog *d) {
            QCOMPARE(child<QLineEdit>(d, "E_Passphrase1")->text(), QString());
            QTest::mouseClick(child<QPushButton>(d, "B_OK"), Qt::LeftButton);
        });
        QCOMPARE(result, 1);
        QVERIFY(data.Passphrase1 && data.Passphrase2 && data.MatrixName);
        QCOMPARE(data.Passphrase1[0], '\0');
        QCOMPARE(data.MatrixSize, 128);
        QCOMPARE(data.CipherRounds, 1);
        QCOMPARE(data.EngineParam2, 1);
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs the private slots in order.
QTEST_MAIN(TestPrefDialog)
#include "tst_pref_dialog.moc"
