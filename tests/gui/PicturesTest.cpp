/*
 * Checks the program's background picture and icons by their pixels, then draws a likeness of the
 * main window for a screenshot. One table of places in dialog units serves both the brightness
 * test and the screenshot, so both look at the same areas. The table is turned into pixels with
 * the same fixed base units that give the window its size. The background also has to keep clear
 * of pure white, because the label that paints it leaves white pixels out.
 */
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include "gui/controls/CCButton.h"
#include "gui/controls/CColorLabel.h"
#include "gui/controls/DialogUnits.h"
#include "gui/controls/Pictures.h"
#include "support/Screenshot.h"

using pv::DialogUnits;

namespace {

// The main window's controls that sit on the background, in dialog units.
struct Place {
    // The name is also the row's title in the brightness test and decides which control the
    // screenshot test builds, so renaming an entry can change its control.
    const char* name;
    QRect units;
    bool text;  // black text drawn straight onto the picture
};
const Place kPlaces[] = {
    {"Path Setting", {35, 6, 42, 9}, true},
    {"Save", {46, 16, 34, 11}, false},
    {"Clear", {90, 16, 34, 11}, false},
    {"Backup Style", {190, 6, 42, 9}, true},
    {"Copy", {201, 16, 31, 10}, true},
    {"Synchronize", {233, 16, 53, 10}, true},
    {"Source", {61, 30, 44, 8}, true},
    {"Destination", {206, 30, 61, 8}, true},
    {"source caption", {16, 39, 109, 19}, false},
    {"source new folder", {128, 39, 23, 20}, false},
    {"dest caption", {171, 39, 109, 19}, false},
    {"dest new folder", {283, 39, 23, 20}, false},
    {"source tree", {16, 61, 135, 134}, false},
    {"dest tree", {171, 61, 135, 134}, false},
    {"progress label", {23, 214, 72, 12}, true},
    {"progress bar", {21, 229, 278, 8}, true},
    {"last backup", {21, 238, 278, 9}, true},
};

// The base units the picture was drawn for.
const DialogUnits kDesignUnits(7, 14);

// "Save" at (46, 16) sized 34 x 11 becomes (81, 28) sized 59 x 19: 80.5 rounds up to 81, the right
// edge is 140 and the bottom 47.25 -> 47.
QRect Pixels(const Place& place) {
    return kDesignUnits.Rect(place.units.x(), place.units.y(), place.units.width(),
                             place.units.height());
}

// A stand-in for the main window: the background painted as the window
// paints it, and plain controls at their places.
class Backdrop : public QWidget {
  public:
    Backdrop() {
        m_picture.setPixmap(QPixmap::fromImage(pv::Pictures::Background()));
        // The label itself is never shown, but DrawTransparent paints only as much as the label's
        // own size, so it must be as large as the picture.
        m_picture.resize(m_picture.pixmap().size());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The image is a local because DrawTransparent takes a pointer; it lives until the call is
        // over.
        const QImage bitmap = m_picture.pixmap().toImage();
        m_picture.DrawTransparent(&bitmap, painter);
    }

  private:
    pv::CColorLabel m_picture;
};

}  // namespace

class PicturesTest : public QObject {
    Q_OBJECT
  private slots:
    void backgroundIsOpaqueAndItsSize();
    void backgroundCoversTheWindow();
    void textPlacesAreLightAndCalm_data();
    void textPlacesAreLightAndCalm();
    void iconsComeInTheDesktopsSizes_data();
    void iconsComeInTheDesktopsSizes();
    void looksRightUnderTheWindowsControls();
};

void PicturesTest::backgroundIsOpaqueAndItsSize() {
    const QImage background = pv::Pictures::Background();
    QCOMPARE(background.size(), QSize(571, 461));
    QVERIFY(!background.hasAlphaChannel());
    // White would be see-through where the window paints the picture.
    for (int y = 0; y < background.height(); ++y) {
        for (int x = 0; x < background.width(); ++x) {
            // The mask cuts off the alpha byte, so only red, green and blue are compared.
            QVERIFY((background.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF);
        }
    }
}

void PicturesTest::backgroundCoversTheWindow() {
    // 321*7/4 = 561.75 -> 562 and 254*14/8 = 444.5 -> 445, so the picture reaches 9 pixels beyond
    // the window to the right and 16 below.
    const QSize window = kDesignUnits.Size(321, 254);
    QVERIFY(QRect(0, 0, 571, 461).contains(QRect(QPoint(0, 0), window)));
}

void PicturesTest::textPlacesAreLightAndCalm_data() {
    QTest::addColumn<QRect>("pixels");
    for (const Place& place : kPlaces) QTest::newRow(place.name) << Pixels(place);
}

// Where text or a control sits, the picture is light and nearly flat, so
// black letters stay readable and the control's own edges are not confused
// with the picture's.
void PicturesTest::textPlacesAreLightAndCalm() {
    QFETCH(QRect, pixels);
    const QImage background = pv::Pictures::Background();
    // The limits start at the wrong ends on purpose, so the first pixel replaces both.
    int lightest = 0, darkest = 255;
    // bottom() and right() of a QRect are the last row and column inside it, hence <= and not <.
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const int gray = qGray(background.pixel(x, y));
            lightest = std::max(lightest, gray);
            darkest = std::min(darkest, gray);
        }
    }
    QVERIFY2(darkest >= 220, qPrintable(QStringLiteral("darkest %1").arg(darkest)));
    // Lightness alone is not enough: an area running from 225 to 250 passes the check above but
    // fails here, since its spread is 25.
    QVERIFY2(lightest - darkest <= 16,
             qPrintable(QStringLiteral("from %1 to %2").arg(darkest).arg(lightest)));
}

void PicturesTest::iconsComeInTheDesktopsSizes_data() {
    QTest::addColumn<QIcon>("icon");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("program") << pv::Pictures::ApplicationIcon()
                             << QList<int>{16, 22, 24, 32, 48, 64, 128, 256};
    QTest::newRow("new folder") << pv::Pictures::NewFolderIcon() << QList<int>{16, 24, 32, 48};
}

void PicturesTest::iconsComeInTheDesktopsSizes() {
    QFETCH(QIcon, icon);
    QFETCH(QList<int>, sizes);
    QList<int> available;
    for (const QSize& size : icon.availableSizes()) {
        // With every size square, the width alone can stand for it in the list.
        QCOMPARE(size.width(), size.height());
        available << size.width();
    }
    // Sorted because the comparison depends on order and the icon need not list its sizes in
    // ascending order. A missing, extra or repeated size fails.
    std::sort(available.begin(), available.end());
    QCOMPARE(available, sizes);
    for (const int size : sizes) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
        // Corners see through, the middle is drawn.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // Samples a little below the centre, at (8, 10) for size 16 and (24, 32) for size 48. The
        // limit of 200 lets a slightly softened pixel pass.
        QVERIFY(qAlpha(image.pixel(size / 2, size * 2 / 3)) > 200);
    }
}

void PicturesTest::looksRightUnderTheWindowsControls() {
    Backdrop window;
    window.setFont(DialogUnits::DialogFont());
    window.setFixedSize(kDesignUnits.Size(321, 254));
    for (const Place& place : kPlaces) {
        const QString name = QString::fromLatin1(place.name);
        QWidget* control = nullptr;
        // The kind of control follows from the name: a few exact names first, then endings that
        // cover the source and the destination side together. Whatever is left becomes a plain
        // label.
        if (name == "Save" || name == "Clear") {
            control = new pv::CCButton(name, &window);
        } else if (name == "Copy" || name == "Synchronize") {
            control = new QRadioButton(name, &window);
        } else if (name.endsWith("tree")) {
            control = new QTreeWidget(&window);
        } else if (name.endsWith("new folder")) {
            auto* button = new QPushButton(&window);
            button->setIcon(pv::Pictures::NewFolderIcon());
            button->setIconSize(QSize(24, 24));
            control = button;
        } else if (name.endsWith("caption")) {
            auto* caption = new pv::CColorLabel(&window);
            caption->SetBackColor(Qt::white);
            caption->setFrameShape(QFrame::Box);
            caption->setText(QStringLiteral("/media/backup/FilesBackup"));
            control = caption;
        } else if (name == "progress bar") {
            auto* bar = new QProgressBar(&window);
            bar->setTextVisible(false);
            bar->setValue(45);
            control = bar;
        } else {
            // These labels show their own name, except the progress label, which gets a text like
            // the one shown during a copy.
            auto* label =
                new QLabel(name == "progress label" ? "Total copy progress: " : name, &window);
            if (name == "Source" || name == "Destination") label->setAlignment(Qt::AlignCenter);
            control = label;
        }
        // Each control has the window as its parent, which deletes it. All are placed before
        // show(), so they appear together with the window.
        control->setGeometry(Pixels(place));
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!SaveScreenshot(window, QStringLiteral("main-window-background")).isEmpty());
}

QTEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
