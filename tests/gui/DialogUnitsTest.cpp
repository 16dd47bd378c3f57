/*
 * Checks how dialog units become pixels: a horizontal unit is a quarter of the horizontal base
 * unit, a vertical one an eighth of the vertical base unit, rounded to the nearest pixel. A
 * rectangle has its corners converted, and its pixel size is the distance between them. Most tests
 * pass fixed base units and expect exact numbers; the font test measures whatever font the machine
 * supplies and allows for rounding.
 */
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QtTest>

#include "gui/controls/DialogUnits.h"

using pv::DialogUnits;

class DialogUnitsTest : public QObject {
    Q_OBJECT
  private slots:
    void rectangleCornersRoundToNearestPixel_data();
    void rectangleCornersRoundToNearestPixel();
    void baseUnitsComeFromTheFontsLetters();
    void dialogFontIsNinePointSansSerif();
    void placeMovesTheWidget();
};

void DialogUnitsTest::rectangleCornersRoundToNearestPixel_data() {
    QTest::addColumn<int>("baseX");
    QTest::addColumn<int>("baseY");
    QTest::addColumn<QRect>("units");
    QTest::addColumn<QRect>("pixels");
    // Tree of the main window: 16*7/4 = 28, 61*14/8 = 106.75, right 151*7/4 = 264.25,
    // bottom 195*14/8 = 341.25.
    QTest::newRow("tree") << 7 << 14 << QRect(16, 61, 135, 134) << QRect(28, 107, 236, 234);
    // Halves round up: 2*7/4 = 3.5 -> 4, 4*7/4 = 7; 1*12/8 = 1.5 -> 2, 2*12/8 = 3.
    QTest::newRow("halves") << 7 << 12 << QRect(2, 1, 2, 1) << QRect(4, 2, 3, 1);
    QTest::newRow("origin") << 6 << 13 << QRect(0, 0, 4, 8) << QRect(0, 0, 6, 13);
    // 147*6/4 = 220.5 -> 221 and 54*13/8 = 87.75 -> 88.
    QTest::newRow("progress dialog") << 6 << 13 << QRect(0, 0, 147, 54) << QRect(0, 0, 221, 88);
}

void DialogUnitsTest::rectangleCornersRoundToNearestPixel() {
    QFETCH(int, baseX);
    QFETCH(int, baseY);
    QFETCH(QRect, units);
    QFETCH(QRect, pixels);
    const DialogUnits du(baseX, baseY);
    QCOMPARE(du.Rect(units.x(), units.y(), units.width(), units.height()), pixels);
    // Size rounds the lengths alone, so it can differ from the size of a rectangle away from the
    // origin: for "halves" it gives 4 x 2, while Rect gives 3 x 1.
    QCOMPARE(du.Size(units.width(), units.height()),
             QSize(du.X(units.width()), du.Y(units.height())));
}

void DialogUnitsTest::baseUnitsComeFromTheFontsLetters() {
    const QFont font = DialogUnits::DialogFont();
    const DialogUnits du(font);
    const QFontMetrics metrics(font);
    const double average = metrics.horizontalAdvance(QStringLiteral(
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                           52.0;
    // Half a pixel allows for rounding the average to a whole number, and 1/52 for one pixel of
    // rounding in the width of all 52 letters.
    QVERIFY2(std::abs(du.BaseX() - average) <= 0.5 + 1.0 / 52,
             qPrintable(QStringLiteral("base %1, average %2").arg(du.BaseX()).arg(average)));
    QCOMPARE(du.BaseY(), metrics.height());
    qInfo("dialog font %s: base units %d x %d", qPrintable(QFontInfo(font).family()), du.BaseX(),
          du.BaseY());
    QCOMPARE(du.X(4), du.BaseX());
    QCOMPARE(du.Y(8), du.BaseY());
}

void DialogUnitsTest::dialogFontIsNinePointSansSerif() {
    const QFont font = DialogUnits::DialogFont();
    QCOMPARE(font.pointSize(), 9);
    const QFontInfo info(font);
    QVERIFY(!info.family().isEmpty());
    // The family can be checked only where Tahoma is installed; elsewhere any substitute will do.
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        QCOMPARE(info.family(), QStringLiteral("Tahoma"));
    }
}

void DialogUnitsTest::placeMovesTheWidget() {
    QWidget dialog;
    QLabel label(&dialog);
    const DialogUnits du(7, 14);
    // The left edge is 18*7/4 = 31.5 -> 32 and the right 74*7/4 = 129.5 -> 130, so 98 wide. The
    // height is 33 - 16 = 17, although 10*14/8 alone would round to 18.
    du.Place(label, 18, 9, 56, 10);
    QCOMPARE(label.geometry(), QRect(32, 16, 98, 17));
}

QTEST_MAIN(DialogUnitsTest)
#include "DialogUnitsTest.moc"
