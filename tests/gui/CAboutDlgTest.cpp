/*
 * Checks the about dialog as a user meets it: one version line centred in a frame, closed from the
 * keyboard or by its close box. The tests build their own dialog, show it and wait until the
 * window is exposed before they look at it or send keys. Child widgets are found by object name,
 * so renaming "versionLine" or "aboutFrame" in the dialog breaks these lookups even when nothing
 * visible changes.
 */
#include <QApplication>
#include <QLabel>
#include <QtTest>

#include "gui/controls/CAboutDlg.h"
#include "support/Screenshot.h"

using pv::CAboutDlg;

class CAboutDlgTest : public QObject {
    Q_OBJECT
  private slots:
    void showsTheCentredVersionLineInAFrame();
    void keysAndCloseBoxEndIt_data();
    void keysAndCloseBoxEndIt();
    void versionLineKeepsTheDialogBackground();
};

void CAboutDlgTest::showsTheCentredVersionLineInAFrame() {
    CAboutDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About ZUB"));
    auto* line = dialog.findChild<QLabel*>(QStringLiteral("versionLine"));
    QVERIFY(line != nullptr);
    QCOMPARE(line->text(), QStringLiteral("ZUB Version 1.6.3.1"));
    QVERIFY(line->isVisible());
    QVERIFY(line->alignment() & Qt::AlignHCenter);
    auto* frame = dialog.findChild<QWidget*>(QStringLiteral("aboutFrame"));
    QVERIFY(frame != nullptr && frame->isVisible());
    // geometry() is relative to a widget's parent, so this comparison only means something while
    // the label and the frame share one parent.
    QVERIFY(frame->geometry().contains(line->geometry()));
    // Nothing else is shown: the other lines and pictures stay hidden.
    int shown = 0;
    for (QLabel* label : dialog.findChildren<QLabel*>()) shown += label->isVisible();
    QCOMPARE(shown, 1);
    QVERIFY(!dialog.pictureLabel.isVisible());
    QVERIFY(!SaveScreenshot(dialog, QStringLiteral("about-dialog")).isEmpty());
}

void CAboutDlgTest::keysAndCloseBoxEndIt_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("Escape") << QStringLiteral("escape") << int(QDialog::Rejected);
    QTest::newRow("close box") << QStringLiteral("close") << int(QDialog::Rejected);
    QTest::newRow("Enter") << QStringLiteral("enter") << int(QDialog::Accepted);
    QTest::newRow("keypad Enter") << QStringLiteral("keypad") << int(QDialog::Accepted);
}

void CAboutDlgTest::keysAndCloseBoxEndIt() {
    QFETCH(QString, how);
    QFETCH(int, result);
    CAboutDlg dialog;
    dialog.setResult(-1);
    // open() returns at once, unlike exec(), so the test can go on to send the key or close the
    // window itself.
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (how == QStringLiteral("escape")) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else if (how == QStringLiteral("enter")) {
        QTest::keyClick(&dialog, Qt::Key_Return);
    } else if (how == QStringLiteral("keypad")) {
        // Qt gives the keypad key its own code, Key_Enter, while the main key is Key_Return, so
        // both need a row.
        QTest::keyClick(&dialog, Qt::Key_Enter, Qt::KeypadModifier);
    } else {
        dialog.close();
    }
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
}

void CAboutDlgTest::versionLineKeepsTheDialogBackground() {
    CAboutDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* line = dialog.findChild<QLabel*>(QStringLiteral("versionLine"));
    QVERIFY(!line->autoFillBackground());
    const QImage shot = dialog.grab().toImage();
    const QRect r = line->geometry();
    const QRect frame = dialog.findChild<QWidget*>(QStringLiteral("aboutFrame"))->geometry();
    // Reference colour from inside the frame, 4 pixels from its left edge and on the row that is
    // sampled in the label below.
    const QColor background = shot.pixelColor(frame.left() + 4, r.center().y());
    // The ends of the centred line hold no letters, only what lies behind it.
    QCOMPARE(shot.pixelColor(r.left() + 1, r.center().y()), background);
    QCOMPARE(shot.pixelColor(r.right() - 1, r.center().y()), background);
    // Dark pixels on the label's middle row prove that text was painted; without this the two
    // background checks would also pass on an empty label.
    int ink = 0;
    for (int x = r.left(); x <= r.right(); ++x) {
        ink += qGray(shot.pixel(x, r.center().y())) < 128;
    }
    QVERIFY(ink > 0);
}

QTEST_MAIN(CAboutDlgTest)
#include "CAboutDlgTest.moc"
