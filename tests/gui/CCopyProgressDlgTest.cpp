/*
 * Checks the modeless copy progress window: its percent text, its position and its hold on the
 * owner window. CreateModeless() shows the dialog and disables the owner, SetPos() moves the bar
 * and the text, and DestroyWindow() hides the dialog and gives the owner back. Tests that create
 * the window follow that order, or let the destructor do the last step. The main window is
 * declared before the dialog, so it is destroyed after it and the dialog never outlives its owner.
 */
#include <QApplication>
#include <QMainWindow>
#include <QtTest>

#include "gui/controls/CCopyProgressDlg.h"
#include "support/Screenshot.h"

using pv::CCopyProgressDlg;

class CCopyProgressDlgTest : public QObject {
    Q_OBJECT
  private slots:
    void percentText_data();
    void percentText();
    void readsZeroUntilTheFirstStep();
    void setPosReturnsThePreviousPosition();
    void ownerIsDisabledWhileTheWindowExists_data();
    void ownerIsDisabledWhileTheWindowExists();
    void ownerDisabledBeforeStaysDisabled();
    void enterEscapeAndCloseDoNothing();
    void captionComesFromTheStringNumber_data();
    void captionComesFromTheStringNumber();
    void looksRight();
};

void CCopyProgressDlgTest::percentText_data() {
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << QStringLiteral("0%");
    QTest::newRow("3") << 3 << QStringLiteral("3%");
    QTest::newRow("45") << 45 << QStringLiteral("45%");
    QTest::newRow("96") << 96 << QStringLiteral("96%");
    // Exactly 100 is kept, but numbers above it start over: 105 reads 5% and 200 reads 0%.
    QTest::newRow("100 stays") << 100 << QStringLiteral("100%");
    QTest::newRow("105 wraps") << 105 << QStringLiteral("5%");
    QTest::newRow("200 wraps") << 200 << QStringLiteral("0%");
}

void CCopyProgressDlgTest::percentText() {
    QFETCH(int, pos);
    QFETCH(QString, text);
    CCopyProgressDlg dialog;
    // Works on a dialog whose window has not been created yet. The label and the static
    // PercentText() have to agree for the range 0 to 100.
    dialog.UpdatePercentText(pos);
    QCOMPARE(dialog.percentLabel.text(), text);
    QCOMPARE(CCopyProgressDlg::PercentText(pos, 0, 100), text);
}

void CCopyProgressDlgTest::readsZeroUntilTheFirstStep() {
    QMainWindow mainWindow;
    CCopyProgressDlg dialog;
    // Set before CreateModeless(), after which the status label has to show it.
    dialog.statusText = QStringLiteral("Gesamtfortschritt: ");
    QCOMPARE(dialog.CreateModeless(&mainWindow), 1);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The starting text has spaces around the number, unlike the "0%" that UpdatePercentText(0)
    // writes, so it shows that no step has been made yet.
    QCOMPARE(dialog.percentLabel.text(), QStringLiteral(" 0 %"));
    QCOMPARE(dialog.statusLabel.text(), QStringLiteral("Gesamtfortschritt: "));
    QCOMPARE(dialog.bar.value(), 0);
    QCOMPARE(dialog.bar.minimum(), 0);
    QCOMPARE(dialog.bar.maximum(), 100);
    QStringList seen;
    for (int pos = 3; pos <= 9; pos += 3) {
        dialog.SetPos(pos);
        seen << dialog.percentLabel.text();
    }
    dialog.SetPos(100);
    seen << dialog.percentLabel.text();
    QCOMPARE(seen, QStringList({"3%", "6%", "9%", "100%"}));
    dialog.DestroyWindow();
}

void CCopyProgressDlgTest::setPosReturnsThePreviousPosition() {
    QMainWindow mainWindow;
    CCopyProgressDlg dialog;
    dialog.CreateModeless(&mainWindow);
    QCOMPARE(dialog.SetPos(3), 0);
    QCOMPARE(dialog.SetPos(6), 3);
    // Past the range the bar stops at its end while the text wraps.
    QCOMPARE(dialog.SetPos(105), 6);
    QCOMPARE(dialog.bar.value(), 100);
    QCOMPARE(dialog.percentLabel.text(), QStringLiteral("5%"));
    // The return value is the bar's limited position, 100, and not the 105 that was asked for.
    QCOMPARE(dialog.SetPos(96), 100);
    dialog.DestroyWindow();
}

void CCopyProgressDlgTest::ownerIsDisabledWhileTheWindowExists_data() {
    QTest::addColumn<bool>("throughParent");
    QTest::newRow("owner from the parent") << true;
    QTest::newRow("no parent: the main window") << false;
}

void CCopyProgressDlgTest::ownerIsDisabledWhileTheWindowExists() {
    QFETCH(bool, throughParent);
    QMainWindow mainWindow;
    QWidget child(&mainWindow);
    // The second argument is the main window to fall back on when CreateModeless() gets no parent;
    // the first is the caption's string number.
    CCopyProgressDlg dialog(0, &mainWindow);
    QVERIFY(mainWindow.isEnabled());
    // A child widget is not itself the owner: the window it sits in is, so both rows must end up
    // disabling mainWindow.
    QCOMPARE(dialog.CreateModeless(throughParent ? &child : nullptr), 1);
    QVERIFY(dialog.Exists());
    QVERIFY(dialog.isVisible());
    QVERIFY(!mainWindow.isEnabled());
    // Disabling a Qt widget also reaches its children, so a dialog that belongs to the owner has
    // to stay usable in spite of it.
    QVERIFY(dialog.isEnabled());
    QCOMPARE(dialog.owner.data(), &mainWindow);
    dialog.SetPos(3);
    QVERIFY(!mainWindow.isEnabled());
    dialog.DestroyWindow();
    QVERIFY(!dialog.Exists());
    QVERIFY(!dialog.isVisible());
    QVERIFY(mainWindow.isEnabled());

    // A second run pairs up the same way; destroying the object also ends it.
    {
        CCopyProgressDlg second(0, &mainWindow);
        // There is no DestroyWindow() here on purpose: leaving the block runs the destructor,
        // which has to enable the owner again.
        second.CreateModeless();
        QVERIFY(!mainWindow.isEnabled());
    }
    QVERIFY(mainWindow.isEnabled());
}

void CCopyProgressDlgTest::ownerDisabledBeforeStaysDisabled() {
    QMainWindow mainWindow;
    mainWindow.setEnabled(false);
    CCopyProgressDlg dialog;
    dialog.CreateModeless(&mainWindow);
    // The flag tells whether this dialog did the disabling. It is false here, so DestroyWindow()
    // must leave the owner as it found it; enabling it regardless would undo someone else's
    // decision.
    QVERIFY(!dialog.ownerDisabled);
    dialog.DestroyWindow();
    QVERIFY(!mainWindow.isEnabled());
}

void CCopyProgressDlgTest::enterEscapeAndCloseDoNothing() {
    QMainWindow mainWindow;
    CCopyProgressDlg dialog;
    dialog.CreateModeless(&mainWindow);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Return);
    // close() returns false when the window refuses the close event.
    QVERIFY(!dialog.close());
    // Lets pending events run first, so that a delayed hide or close would show up in the checks
    // below.
    QCoreApplication::processEvents();
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.Exists());
    const Qt::WindowFlags flags = dialog.windowFlags();
    // The title bar stays but offers no close box or system menu, so the window ends only when the
    // program calls DestroyWindow() or destroys the object.
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    QVERIFY(flags & Qt::WindowTitleHint);
    dialog.DestroyWindow();
    QVERIFY(mainWindow.isEnabled());
}

void CCopyProgressDlgTest::captionComesFromTheStringNumber_data() {
    QTest::addColumn<int>("titleId");
    QTest::addColumn<QString>("caption");
    QTest::newRow("default") << 0 << QStringLiteral("Copying...");
    QTest::newRow("named") << 106 << QStringLiteral("Copying...");
    // A number without a string gives an empty caption, not the default one; only 0 falls back to
    // the default.
    QTest::newRow("unknown") << 4711 << QString();
}

void CCopyProgressDlgTest::captionComesFromTheStringNumber() {
    QFETCH(int, titleId);
    QFETCH(QString, caption);
    QMainWindow mainWindow;
    CCopyProgressDlg dialog(titleId);
    dialog.CreateModeless(&mainWindow);
    QCOMPARE(dialog.windowTitle(), caption);
    dialog.DestroyWindow();
}

void CCopyProgressDlgTest::looksRight() {
    QMainWindow mainWindow;
    CCopyProgressDlg dialog;
    dialog.CreateModeless(&mainWindow);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.SetPos(45);
    QVERIFY(!SaveScreenshot(dialog, QStringLiteral("copy-progress-dialog")).isEmpty());
    // The bar must fit inside the dialog, the status text must end above it, and the percent text
    // must start to the right of the status text.
    QVERIFY(dialog.rect().contains(dialog.bar.geometry()));
    QVERIFY(dialog.statusLabel.geometry().bottom() < dialog.bar.geometry().top());
    QVERIFY(dialog.percentLabel.geometry().left() > dialog.statusLabel.geometry().left());
    dialog.DestroyWindow();
}

QTEST_MAIN(CCopyProgressDlgTest)
#include "CCopyProgressDlgTest.moc"
