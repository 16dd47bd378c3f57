/*
 * Drives the new-folder dialog with keys and mouse clicks and checks what its owner gets back. A
 * test sets the parent path and texts, opens the dialog, types a name, ends the run by a button, a
 * key or closing, and then reads result() and newName. Path and texts are set before opening,
 * because that is when the dialog applies them. The longest name allowed depends on the parent
 * path; it is checked both as a plain calculation and in the open edit.
 */
#include <QApplication>
#include <QtTest>

#include "gui/controls/CNewFolderDlg.h"
#include "support/Screenshot.h"

using pv::CNewFolderDlg;

namespace {

// Opens the dialog without blocking, as the owner's modal run would.
void Open(CNewFolderDlg& dialog, const QString& parent) {
    dialog.parentPath = parent;
    dialog.open();
    // The key and mouse events that follow need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

}  // namespace

class CNewFolderDlgTest : public QObject {
    Q_OBJECT
  private slots:
    void nameLimitLeavesRoomUnderTheParent_data();
    void nameLimitLeavesRoomUnderTheParent();
    void editTakesTheLimitAndRefusesOneMore();
    void endingWithoutOkLeavesNameEmpty_data();
    void endingWithoutOkLeavesNameEmpty();
    void okAndEnterKeepTheTypedName_data();
    void okAndEnterKeepTheTypedName();
    void textsAreAppliedAtEveryOpening();
    void looksRight();
};

// The room is 246 less the length of the parent path: "/media/backup/" has 14 characters and
// leaves 232, "/" leaves 245, and 245 characters leave 1.
void CNewFolderDlgTest::nameLimitLeavesRoomUnderTheParent_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("limit");
    QTest::newRow("backup disk folder") << QStringLiteral("/media/backup/") << 232;
    QTest::newRow("root") << QStringLiteral("/") << 245;
    QTest::newRow("no parent") << QString() << 246;
    QTest::newRow("one character of room") << QString(245, QLatin1Char('p')) << 1;
    // No room at all: the name keeps only its own capacity as a limit.
    QTest::newRow("no room") << QString(246, QLatin1Char('p')) << 259;
    // 246 - 300 is negative, and that is treated like no room at all instead of becoming a
    // negative limit.
    QTest::newRow("longer than the room") << QString(300, QLatin1Char('p')) << 259;
    // The accented letter takes two bytes in UTF-8, so this path has 14 characters but 15 bytes.
    // Counting bytes would give 231.
    QTest::newRow("counted in characters, not bytes")
        << QStringLiteral("/media/b\u00e4ckup/") << 232;
}

void CNewFolderDlgTest::nameLimitLeavesRoomUnderTheParent() {
    QFETCH(QString, parent);
    QFETCH(int, limit);
    QCOMPARE(CNewFolderDlg::NameLimit(parent), limit);
}

void CNewFolderDlgTest::editTakesTheLimitAndRefusesOneMore() {
    CNewFolderDlg dialog;
    Open(dialog, QStringLiteral("/media/backup/"));
    // Works out the 232 by itself instead of asking NameLimit, so an error there cannot hide here.
    const int room = 246 - static_cast<int>(QStringLiteral("/media/backup/").size());
    QTest::keyClicks(&dialog.nameEdit, QString(room, QLatin1Char('n')));
    QCOMPARE(dialog.nameEdit.text().size(), room);
    QTest::keyClicks(&dialog.nameEdit, QStringLiteral("x"));
    QCOMPARE(dialog.nameEdit.text(), QString(room, QLatin1Char('n')));
    // Return goes to the dialog itself and not to the edit, and must still accept the name.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.newName, QString(room, QLatin1Char('n')));
}

void CNewFolderDlgTest::endingWithoutOkLeavesNameEmpty_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << QStringLiteral("cancel");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("close box") << QStringLiteral("close");
}

void CNewFolderDlgTest::endingWithoutOkLeavesNameEmpty() {
    QFETCH(QString, how);
    CNewFolderDlg dialog;
    // A name left over from before shows that the dialog empties newName itself. The typed "Docs"
    // below likewise rules out that the result is empty only because the edit was.
    dialog.newName = QStringLiteral("from the last run");
    Open(dialog, QStringLiteral("/media/backup/"));
    QTest::keyClicks(&dialog.nameEdit, QStringLiteral("Docs"));
    if (how == QStringLiteral("cancel")) {
        QTest::mouseClick(&dialog.cancelButton, Qt::LeftButton);
    } else if (how == QStringLiteral("escape")) {
        QTest::keyClick(&dialog.nameEdit, Qt::Key_Escape);
    } else {
        dialog.close();
    }
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.newName.isEmpty());
}

void CNewFolderDlgTest::okAndEnterKeepTheTypedName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("OK") << QStringLiteral("Docs 2024") << false;
    QTest::newRow("Enter") << QStringLiteral("Photos.old") << true;
    // OK with an empty edit still counts as accepted. The name is then empty as after Cancel, so
    // only result() tells the two apart.
    QTest::newRow("OK with nothing typed") << QString() << false;
    QTest::newRow("forbidden characters dropped") << QStringLiteral("a:b*c") << true;
}

void CNewFolderDlgTest::okAndEnterKeepTheTypedName() {
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    CNewFolderDlg dialog;
    dialog.newName = QStringLiteral("from the last run");
    Open(dialog, QStringLiteral("/media/backup/"));
    QTest::keyClicks(&dialog.nameEdit, typed);
    if (byEnter) {
        QTest::keyClick(&dialog.nameEdit, Qt::Key_Return);
    } else {
        QTest::mouseClick(&dialog.okButton, Qt::LeftButton);
    }
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QString expected = typed;
    // Takes out the two forbidden characters that the rows use: "a:b*c" becomes "abc", and the
    // other rows stay as they are.
    expected.remove(QLatin1Char(':')).remove(QLatin1Char('*'));
    QCOMPARE(dialog.newName, expected);
}

void CNewFolderDlgTest::textsAreAppliedAtEveryOpening() {
    CNewFolderDlg dialog;
    // The title is there before the first opening, unlike the texts set below, which show only
    // once the dialog opens.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Making New Directory"));
    dialog.labelText = QStringLiteral("Ordnername:");
    dialog.okText = QStringLiteral("Gut");
    dialog.cancelText = QStringLiteral("Abbrechen");
    Open(dialog, QStringLiteral("/"));
    QCOMPARE(dialog.promptLabel.text(), QStringLiteral("Ordnername:"));
    QCOMPARE(dialog.okButton.text(), QStringLiteral("Gut"));
    QCOMPARE(dialog.cancelButton.text(), QStringLiteral("Abbrechen"));
    QVERIFY(!dialog.nameEdit.isReadOnly());
    QCOMPARE(dialog.nameEdit.BackColor(), QColor(Qt::white));
    QVERIFY(dialog.okButton.isDefault());
    QVERIFY(!dialog.spareLabel.isVisible());
    QTest::keyClicks(&dialog.nameEdit, QStringLiteral("first"));
    QTest::mouseClick(&dialog.okButton, Qt::LeftButton);
    QTRY_VERIFY(!dialog.isVisible());

    // An empty label text leaves the prompt blank; the edit starts empty again
    // while the last result stays until this run ends.
    dialog.labelText.clear();
    Open(dialog, QStringLiteral("/media/backup/"));
    QVERIFY(dialog.promptLabel.text().isEmpty());
    QVERIFY(dialog.nameEdit.text().isEmpty());
    QCOMPARE(dialog.newName, QStringLiteral("first"));
    // The limit is worked out again for each opening: the same dialog had room for 245 characters
    // under "/" and now has 232.
    QCOMPARE(dialog.nameEdit.maxLength(), 232);
    dialog.reject();
}

void CNewFolderDlgTest::looksRight() {
    CNewFolderDlg dialog;
    Open(dialog, QStringLiteral("/media/backup/"));
    QTest::keyClicks(&dialog.nameEdit, QStringLiteral("Holiday photos"));
    const QString file = SaveScreenshot(dialog, QStringLiteral("new-directory-dialog"));
    // An empty file name from the helper means that no picture was saved.
    QVERIFY2(!file.isEmpty(), "screenshot not written");
    // The controls keep inside the dialog and do not overlap.
    const QRect inside = dialog.rect();
    // The controls have different classes, so the casts give the list one common type.
    for (QWidget* w :
         {static_cast<QWidget*>(&dialog.nameEdit), static_cast<QWidget*>(&dialog.promptLabel),
          static_cast<QWidget*>(&dialog.okButton), static_cast<QWidget*>(&dialog.cancelButton)}) {
        // geometry() is relative to the parent widget, so this comparison with the dialog's own
        // rectangle holds for controls placed directly in the dialog.
        QVERIFY(inside.contains(w->geometry()));
    }
    QVERIFY(!dialog.okButton.geometry().intersects(dialog.cancelButton.geometry()));
    // bottom() of a QRect is its last row of pixels, so strictly less means that the two share no
    // row.
    QVERIFY(dialog.promptLabel.geometry().bottom() < dialog.nameEdit.geometry().top());
    dialog.reject();
}

QTEST_MAIN(CNewFolderDlgTest)
#include "CNewFolderDlgTest.moc"
