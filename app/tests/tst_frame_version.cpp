// The version frame: its layout and its usage terms.
#include "frames/frame_version.h"

#include "tests/support/test_support.h"
#include "ui_frame_version.h"
#include "ui_hauptfenster.h"
#include "window/hauptfenster.h"

#include <QScrollBar>
#include <QTest>

class TestFrameVersion : public QObject {
    Q_OBJECT

private slots:
    void frameResize_data();
    void frameResize();
    void ownResizeEventOnlyOutsideTheMainWindow();
    void usageTerms();
};

void TestFrameVersion::frameResize_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("version");
    QTest::addColumn<QRect>("terms");
    QTest::newRow("674x464") << QSize(674, 464) << QRect(5, 5, 664, 200) << QRect(5, 210, 664, 249);
    QTest::newRow("874x614") << QSize(874, 614) << QRect(5, 5, 864, 200) << QRect(5, 210, 864, 399);
}

void TestFrameVersion::frameResize() {
    QFETCH(QSize, client);
    QFETCH(QRect, version);
    QFETCH(QRect, terms);
    TFrame_Version Frame;
    Frame.setOnResizeBound(false);
    Frame.resize(client);
    Frame.FrameResize(&Frame);
    QCOMPARE(Frame.form().L_Version->geometry(), version);
    QCOMPARE(Frame.form().M_Lizenz->geometry(), terms);
}

void TestFrameVersion::ownResizeEventOnlyOutsideTheMainWindow() {
    // On its own form the frame lays itself out when it is resized.
    TFrame_Version Frame;
    Frame.resize(700, 500);
    Frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Frame));
    QTRY_COMPARE(Frame.form().L_Version->width(), 690);

    // In the main window only the window's layout moves its controls.
    testsupport::TempAppDir Dir;
    testsupport::MainWindow W;
    TFrame_Version *Embedded = W->form().Frame_Version1;
    Embedded->resize(500, 300);
    QCoreApplication::processEvents();
    QCOMPARE(Embedded->form().L_Version->width(), 664);
}

void TestFrameVersion::usageTerms() {
    testsupport::TempAppDir Dir;
    testsupport::MainWindow W;
    W->IInfoClick(nullptr);
    QPlainTextEdit *Terms = W->form().Frame_Version1->form().M_Lizenz;
    QVERIFY(Terms->isReadOnly());
    QVERIFY(Terms->toPlainText().startsWith("Nutzungsbedingungen"));
    // Longer than the memo: the vertical scroll bar shows.
    QTRY_VERIFY(Terms->verticalScrollBar()->isVisible());
    QCOMPARE(Terms->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // Typing changes nothing.
    const QString Before = Terms->toPlainText();
    QTest::keyClicks(Terms, "xyz");
    QCOMPARE(Terms->toPlainText(), Before);
}

QTEST_MAIN(TestFrameVersion)
#include "tst_frame_version.moc"
