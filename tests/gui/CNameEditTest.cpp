/*
 * Checks which characters a name edit takes when they are typed, committed by an input method or
 * pasted, and how the edit and the colour label keep their colours and paint. A subclass counts
 * the edit's refusals, so the filter tests compare both the text that is left and the number of
 * refusals. Events go straight to widgets that are never shown. Tests with several cases take
 * their rows from the slot of the same name ending in _data, which Qt Test runs first.
 */
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QPainter>
#include <QtTest>

#include "gui/controls/CColorLabel.h"
#include "gui/controls/CNameEdit.h"

using pv::CColorLabel;
using pv::CNameEdit;

namespace {

// Replaces the hook for refused characters with a counter, so a test can tell a silently dropped
// character from a reported one. The count is never reset, so each test makes its own edit.
class BeepCountingEdit : public CNameEdit {
  public:
    int beeps = 0;

  protected:
    void OnInvalidChar() override { ++beeps; }
};

// Types text one character at a time, as a keyboard would; works for any
// character, not only those with a key of their own.
void Type(QWidget& widget, const QString& text) {
    // This walks UTF-16 units, so a character beyond U+FFFF would arrive as two events; the
    // characters typed here need one each. The key code stays unknown, which leaves the event's
    // text as the only thing the edit can go by.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&widget, &release);
    }
}

}  // namespace

class CNameEditTest : public QObject {
    Q_OBJECT
  private slots:
    void typedCharacters_data();
    void typedCharacters();
    void backspaceStillDeletes();
    void composedTextIsFilteredToo();
    void pastedAndSetTextIsNotFiltered();
    void readOnlyKeepsTheCurrentBackground();
    void labelStartsInButtonFaceAndBlack();
    void labelPaintsItsBackColour();
    void drawTransparent_data();
    void drawTransparent();
};

void CNameEditTest::typedCharacters_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    for (const char* ok : {"a", "7", " ", "-", ".", "_", ",", "Z"}) {
        QTest::newRow(ok) << QString::fromLatin1(ok) << true;
    }
    QTest::newRow("accented letter") << QStringLiteral("\u00e9") << true;
    QTest::newRow("Greek letter") << QStringLiteral("\u03a9") << true;
    QTest::newRow("Arabic-Indic digit") << QStringLiteral("\u0663") << true;
    for (const char* refused : {"/", "\\", ":", "*", "?", "\"", "<", ">", "|"}) {
        QTest::newRow(refused) << QString::fromLatin1(refused) << false;
    }
}

void CNameEditTest::typedCharacters() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    BeepCountingEdit edit;
    // Starting with "ab" shows that a refusal leaves the earlier text alone: "7" gives "ab7" and
    // no beep, "/" leaves "ab" and one beep.
    Type(edit, QStringLiteral("ab"));
    Type(edit, typed);
    QCOMPARE(edit.text(), accepted ? QStringLiteral("ab") + typed : QStringLiteral("ab"));
    QCOMPARE(edit.beeps, accepted ? 0 : 1);
    // Asks the rule itself as well, so the widget and the function cannot drift apart. front()
    // needs at least one character in the row.
    QCOMPARE(pv::IsNameCharAccepted(typed.toUcs4().front()), accepted);
}

void CNameEditTest::backspaceStillDeletes() {
    BeepCountingEdit edit;
    Type(edit, QStringLiteral("abc"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QStringLiteral("ab"));
    QCOMPARE(edit.beeps, 0);
}

void CNameEditTest::composedTextIsFilteredToo() {
    BeepCountingEdit edit;
    QInputMethodEvent compose;
    // One commit brings five characters at once. The two refused ones are dropped from the middle
    // and counted separately, so the hook runs per character and not per commit.
    compose.setCommitString(QStringLiteral("a:b?c"));
    QApplication::sendEvent(&edit, &compose);
    QCOMPARE(edit.text(), QStringLiteral("abc"));
    QCOMPARE(edit.beeps, 2);
}

void CNameEditTest::pastedAndSetTextIsNotFiltered() {
    BeepCountingEdit edit;
    edit.setText(QStringLiteral("a/b"));
    QCOMPARE(edit.text(), QStringLiteral("a/b"));
    QApplication::clipboard()->setText(QStringLiteral("<c>"));
    // The clipboard belongs to the desktop. If it does not give back what was just put there, a
    // failed paste would say nothing about the edit, so the test is skipped.
    if (QApplication::clipboard()->text() != QStringLiteral("<c>")) {
        QSKIP("this desktop has no clipboard");
    }
    // Puts the cursor behind the text without selecting anything, so the paste appends to "a/b"
    // and does not replace it.
    edit.end(false);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit.text(), QStringLiteral("a/b<c>"));
    QCOMPARE(edit.beeps, 0);
}

void CNameEditTest::readOnlyKeepsTheCurrentBackground() {
    CNameEdit edit;
    QCOMPARE(edit.BackColor(), QApplication::palette().color(QPalette::Button));
    // The two directions differ: becoming editable sets white, while becoming read-only leaves the
    // colour as it is. That is why the edit is still white after the next switch back.
    edit.SetReadOnly(false);
    QVERIFY(!edit.isReadOnly());
    QCOMPARE(edit.BackColor(), QColor(Qt::white));
    QCOMPARE(edit.palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(edit.palette().color(QPalette::Text), QColor(Qt::black));
    edit.SetReadOnly(true);
    QVERIFY(edit.isReadOnly());
    QCOMPARE(edit.BackColor(), QColor(Qt::white));
    edit.SetTextColor(QColor(10, 20, 30));
    QCOMPARE(edit.palette().color(QPalette::Text), QColor(10, 20, 30));
    // From a colour that is not white: read-only keeps it, editable is white.
    const QColor green(0, 128, 0);
    edit.SetBackColor(green);
    edit.SetReadOnly(true);
    QCOMPARE(edit.BackColor(), green);
    QCOMPARE(edit.palette().color(QPalette::Base), green);
    edit.SetReadOnly(false);
    QCOMPARE(edit.BackColor(), QColor(Qt::white));
    QCOMPARE(edit.palette().color(QPalette::Base), QColor(Qt::white));
}

void CNameEditTest::labelStartsInButtonFaceAndBlack() {
    CColorLabel label;
    QCOMPARE(label.BackColor(), QApplication::palette().color(QPalette::Button));
    QCOMPARE(label.TextColor(), QColor(Qt::black));
    // The getters and the palette are compared separately, because the palette is what Qt draws
    // with.
    QCOMPARE(label.palette().color(QPalette::Window), label.BackColor());
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::black));
}

void CNameEditTest::labelPaintsItsBackColour() {
    CColorLabel label;
    // The size puts the sampled pixel (5, 5) inside the label. Two colours in a row show that a
    // later change is painted too.
    label.resize(60, 20);
    label.SetBackColor(Qt::white);
    QCOMPARE(label.grab().toImage().pixelColor(5, 5), QColor(Qt::white));
    label.SetBackColor(QColor(0, 128, 0));
    QCOMPARE(label.grab().toImage().pixelColor(5, 5), QColor(0, 128, 0));
}

void CNameEditTest::drawTransparent_data() {
    QTest::addColumn<QColor>("picture");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("pure white leaves the target") << QColor(Qt::white) << QColor(Qt::blue);
    QTest::newRow("no white covers it") << QColor(200, 10, 10) << QColor(200, 10, 10);
    // One step away from white in a single channel is already painted, so only exact white is
    // see-through and there is no tolerance.
    QTest::newRow("almost white covers it") << QColor(254, 255, 255) << QColor(254, 255, 255);
}

void CNameEditTest::drawTransparent() {
    QFETCH(QColor, picture);
    QFETCH(QColor, expected);
    CColorLabel label;
    label.resize(30, 20);
    // Three sizes tell the limits apart: the label is 30 x 20, the bitmap 40 x 40 and the target
    // 50 x 50. Pixels (30, 5) and (5, 20) lie inside the bitmap but just outside the label, so
    // they must stay blue.
    QImage bitmap(40, 40, QImage::Format_RGB888);
    bitmap.fill(picture);
    bitmap.setPixelColor(0, 0, Qt::white);  // always see-through
    QImage target(50, 50, QImage::Format_RGB32);
    target.fill(Qt::blue);
    {
        // The inner block ends the painter before the target's pixels are read.
        QPainter painter(&target);
        label.DrawTransparent(&bitmap, painter);
        // A null bitmap must paint nothing, so the result of the call before it has to survive.
        label.DrawTransparent(nullptr, painter);
    }
    QCOMPARE(target.pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(target.pixelColor(1, 0), expected);
    QCOMPARE(target.pixelColor(29, 19), expected);
    // Only the label's own size is painted.
    QCOMPARE(target.pixelColor(30, 5), QColor(Qt::blue));
    QCOMPARE(target.pixelColor(5, 20), QColor(Qt::blue));
}

QTEST_MAIN(CNameEditTest)
#include "CNameEditTest.moc"
