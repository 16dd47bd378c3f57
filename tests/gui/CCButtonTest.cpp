/*
 * Checks what a CCButton paints and how it answers the mouse. The drawing tests mostly go through
 * Render(), which calls DrawItem() on an off-screen image with a hand-made ItemState, so they need
 * no window. Hover is not part of that state: it lives in the button and has to be set with
 * OnMouseHover() before rendering. The pixels are then compared with fixed colours, with
 * CCButton::FillColor() or with a picture drawn by hand. The other tests drive the widget itself,
 * to see that mouse events, hover tracking and widget properties reach the same drawing.
 */
#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include "gui/controls/CCButton.h"
#include "support/Screenshot.h"

using pv::CCButton;

namespace {

// Several sample positions and parity rules below are worked out for this size. With an edge of 2
// pixels the inner rectangle covers x 2 to 87 and y 2 to 27, so a new size means checking them
// again.
constexpr int kWidth = 90;
constexpr int kHeight = 30;

// Paints the button once, in the given state, on a magenta ground. Magenta is not a colour the
// button is expected to use, so a pixel that is still magenta was left unpainted. The braces
// passed as state are filled in the order focus, selected, isDefault, disabled.
QImage Render(CCButton& button, QSize size, const CCButton::ItemState& state) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    button.DrawItem(painter, QRect(QPoint(0, 0), size), state);
    return image;
}

QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// Bounding box of the caption's dark pixels, inside the frame.
QRect DarkPixels(const QImage& image) {
    // Starts as a null rectangle, which a union ignores, so the first dark pixel sets the box.
    // With no dark pixel it stays empty, and callers check isEmpty() so that two missing captions
    // do not count as a match.
    QRect box;
    for (int y = 4; y < image.height() - 4; ++y) {
        for (int x = 4; x < image.width() - 4; ++x) {
            // The gradient's darkest colours have grey values above 230, far over this limit, so
            // only caption ink is counted.
            if (qGray(image.pixel(x, y)) < 110) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Gives the colour that an inverting focus dot leaves behind: (153, 198, 252) becomes (102, 57,
// 3).
QColor Inverted(const QColor& c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); }

}  // namespace

class CCButtonTest : public QObject {
    Q_OBJECT
  private slots:
    void gradientRowsFollowTheState_data();
    void gradientRowsFollowTheState();
    void frameColoursAndFocusRectangle_data();
    void frameColoursAndFocusRectangle();
    void pressedCaptionMovesOneRightAndDown();
    void captionIsCentredTwoPixelsRight();
    void flatButtonDrawsNoGradient_data();
    void flatButtonDrawsNoGradient();
    void disabledCaptionIsEmbossedAndStillHovers();
    void mouseRestingStartsHoverAndLeaveEndsIt_data();
    void mouseRestingStartsHoverAndLeaveEndsIt();
    void widgetStateReachesTheDrawing();
    void clicksReachTheOwner();
    void looksRight();
};

void CCButtonTest::gradientRowsFollowTheState_data() {
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("focus");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("isDefault");
    QTest::addColumn<QColor>("darkest");
    // The last column is the colour of the gradient's final step. Hover lifts red and green from
    // 234 to 240. Blue is 243 when neither hovered nor highlighted and also when only hovered, 240
    // when only highlighted, and 234 when both apply.
    QTest::newRow("hovered, highlighted by press")
        << true << false << true << false << QColor(240, 240, 234);
    QTest::newRow("hovered") << true << false << false << false << QColor(240, 240, 243);
    QTest::newRow("default button") << false << false << false << true << QColor(234, 234, 240);
    QTest::newRow("focused") << false << true << false << false << QColor(234, 234, 240);
    QTest::newRow("idle") << false << false << false << false << QColor(234, 234, 243);
}

void CCButtonTest::gradientRowsFollowTheState() {
    QFETCH(bool, hover);
    QFETCH(bool, focus);
    QFETCH(bool, pressed);
    QFETCH(bool, isDefault);
    QFETCH(QColor, darkest);
    CCButton button;
    if (hover) button.OnMouseHover();
    const QImage image = Render(button, {kWidth, kHeight}, {focus, pressed, isDefault, false});
    // Focus, a press and being the default button all select the same highlighted gradient, so any
    // one of them is enough.
    const bool highlighted = focus || pressed || isDefault;
    // Height of the gradient area without the edges: 30 - 2 * 2 = 26.
    const int h = kHeight - 2 * CCButton::kEdgeSize;
    // Column 6 lies inside every frame; rows 3 to h cover every frame too.
    for (int y = 3; y <= h; ++y) {
        // Maps a row to one of 64 gradient steps, rounding down. Row 3 gives 189 / 26 = 7, row 13
        // gives 31 and row 26 gives 63, the last step.
        const int brush = std::min(y * 63 / h, 63);
        QCOMPARE(At(image, 6, y), CCButton::FillColor(brush, hover, highlighted));
    }
    QCOMPARE(At(image, 6, h), darkest);
    // The same row near the right side must have the same colour, since the gradient changes only
    // from top to bottom.
    QCOMPARE(At(image, kWidth - 6, h), darkest);
    QCOMPARE(CCButton::FillColor(0, hover, highlighted), QColor(Qt::white));
    // Outline corners stay outside the rounded outline.
    QCOMPARE(At(image, 0, 0), QColor(Qt::magenta));
    // The midpoints of the four sides do belong to the outline, and it is black in all the states
    // tested here.
    QCOMPARE(At(image, kWidth / 2, 0), QColor(Qt::black));
    QCOMPARE(At(image, 0, kHeight / 2), QColor(Qt::black));
    QCOMPARE(At(image, kWidth - 1, kHeight / 2), QColor(Qt::black));
    QCOMPARE(At(image, kWidth / 2, kHeight - 1), QColor(Qt::black));
}

void CCButtonTest::frameColoursAndFocusRectangle_data() {
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("focus");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");
    QTest::addColumn<QColor>("top");
    QTest::addColumn<QColor>("bottom");
    QTest::addColumn<bool>("focusRect");
    const QColor hoverLeft(250, 196, 88), hoverRight(251, 202, 106), hoverTop(252, 210, 121),
        hoverBottom(229, 151, 0);
    QTest::newRow("hovered") << true << false << hoverLeft << hoverRight << hoverTop << hoverBottom
                             << false;
    // Hover wins over focus: the frame keeps the hover colours and the focus rectangle is left
    // out.
    QTest::newRow("hovered and focused")
        << true << true << hoverLeft << hoverRight << hoverTop << hoverBottom << false;
    QTest::newRow("focused") << false << true << QColor(153, 198, 252) << QColor(162, 189, 252)
                             << QColor(162, 201, 255) << QColor(162, 201, 255) << true;
}

void CCButtonTest::frameColoursAndFocusRectangle() {
    QFETCH(bool, hover);
    QFETCH(bool, focus);
    QFETCH(QColor, left);
    QFETCH(QColor, right);
    QFETCH(QColor, top);
    QFETCH(QColor, bottom);
    QFETCH(bool, focusRect);
    CCButton button;
    if (hover) button.OnMouseHover();
    const QImage image = Render(button, {kWidth, kHeight}, {focus, false, false, false});
    const int midY = kHeight / 2;
    const int midX = kWidth / 2;
    // Left and right pens are 3 pixels wide around x = 2 and x = width - 3;
    // top and bottom pens 2 pixels high ending on y = 2 and y = height - 2.
    for (int x : {1, 3}) QCOMPARE(At(image, x, midY), left);
    // Column 87, the middle of the right pen, is skipped because the focus rectangle runs along
    // it, and 87 + 15 is even, so the pixel there would be inverted.
    for (int x : {kWidth - 4, kWidth - 2}) QCOMPARE(At(image, x, midY), right);
    // (Columns picked off the focus rectangle's dots.)
    for (int y : {1, 2}) QCOMPARE(At(image, 11, y), top);
    // Here the dots lie on row 27, where column 10 gives an odd sum of 37. Column 11 would give 38
    // and hit a dot, which is why the top and bottom checks use different columns.
    for (int y : {kHeight - 3, kHeight - 2}) QCOMPARE(At(image, 10, y), bottom);
    QCOMPARE(At(image, 0, midY), QColor(Qt::black));
    // Column 4 is the first one right of the left pen, so the gradient must already show: row 15
    // gives 945 / 26, step 36.
    QCOMPARE(At(image, 4, midY), CCButton::FillColor(midY * 63 / (kHeight - 4), hover, focus));

    // The focus rectangle inverts every other pixel of the inner rectangle's
    // outline; without it the outline keeps the pen's colour.
    for (int y = 3; y < kHeight - 3; ++y) {
        // A pixel is inverted when x + y is even. In column 2 that means rows 4, 6, 8 and so on.
        const bool dotted = focusRect && (2 + y) % 2 == 0;
        QCOMPARE(At(image, 2, y), dotted ? Inverted(left) : left);
    }
    for (int x = 4; x < kWidth - 4; ++x) {
        if (x == midX) continue;
        const bool dotted = focusRect && (x + 2) % 2 == 0;
        QCOMPARE(At(image, x, 2), dotted ? Inverted(top) : top);
    }
}

void CCButtonTest::pressedCaptionMovesOneRightAndDown() {
    CCButton button(QStringLiteral("Save"));
    // The caption is measured in both states with hover on, so that the press is the only thing
    // that differs between the two pictures.
    button.OnMouseHover();
    const QRect normal = DarkPixels(Render(button, {kWidth, kHeight}, {}));
    const QRect pressed =
        DarkPixels(Render(button, {kWidth, kHeight}, {false, true, false, false}));
    // An empty box moved by one pixel is still empty, so the comparison below needs real ink to
    // prove anything.
    QVERIFY(!normal.isEmpty());
    QCOMPARE(pressed, normal.translated(1, 1));
}

void CCButtonTest::captionIsCentredTwoPixelsRight() {
    CCButton button(QStringLiteral("Clear"));
    const QImage image = Render(button, {kWidth, kHeight}, {});
    // The same text drawn by hand on a blank button, its box centred in the
    // inner rectangle and two pixels to the right: the ink must match to the
    // pixel.
    const QFontMetrics metrics(button.font());
    const int cx = metrics.horizontalAdvance(button.text());
    const int cy = metrics.height();
    // Centre of the inner rectangle: x0 = 2 + 86 / 2 = 45 and y0 = 2 + 26 / 2 = 15.
    const int x0 = CCButton::kEdgeSize + (kWidth - 2 * CCButton::kEdgeSize) / 2;
    const int y0 = CCButton::kEdgeSize + (kHeight - 2 * CCButton::kEdgeSize) / 2;
    // A button without text in the same idle state supplies the identical background, so the
    // caption is the only thing left to draw by hand.
    CCButton blank;
    QImage expected = Render(blank, {kWidth, kHeight}, {});
    {
        QPainter painter(&expected);
        painter.setFont(button.font());
        painter.setPen(button.palette().color(QPalette::Active, QPalette::ButtonText));
        // The halves are rounded down before they are subtracted, and this must match the button's
        // own arithmetic. A text 31 pixels wide would start at 45 - 15 + 2 = 32.
        painter.drawText(QRect(QPoint(x0 - cx / 2 + 2, y0 - cy / 2), QSize(cx, cy)),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, button.text());
    }
    QVERIFY(!DarkPixels(expected).isEmpty());
    QCOMPARE(DarkPixels(image), DarkPixels(expected));
}

void CCButtonTest::flatButtonDrawsNoGradient_data() {
    QTest::addColumn<int>("height");
    // With an edge of 2 pixels at the top and bottom, height 4 leaves 0 rows for the gradient and
    // height 3 leaves -1. Spreading the steps over 0 rows would divide by zero, so the button has
    // to skip the gradient.
    QTest::newRow("inner height 0") << 4;
    QTest::newRow("inner height below 0") << 3;
}

void CCButtonTest::flatButtonDrawsNoGradient() {
    QFETCH(int, height);
    CCButton button;
    button.OnMouseHover();
    const QImage image = Render(button, {kWidth, height}, {false, true, false, false});
    for (int y = 0; y < height; ++y) {
        for (int x = 4; x < kWidth - 4; ++x) {
            const QColor c = At(image, x, y);
            // Between the side pens only the outline's black and white or the hover frame's top
            // and bottom colours may appear. A gradient colour or leftover magenta fails, and the
            // message names the pixel.
            const bool outline = c == QColor(Qt::black) || c == QColor(Qt::white);
            const bool frame = c == QColor(252, 210, 121) || c == QColor(229, 151, 0);
            QVERIFY2(outline || frame,
                     qPrintable(QStringLiteral("%1,%2 is %3").arg(x).arg(y).arg(c.name())));
        }
    }
}

void CCButtonTest::disabledCaptionIsEmbossedAndStillHovers() {
    CCButton button(QStringLiteral("Save"));
    button.setEnabled(false);
    button.OnMouseHover();
    const QImage image = Render(button, {kWidth, kHeight}, {false, false, false, true});
    const QColor light = button.palette().color(QPalette::Light);
    const QColor shadow = button.palette().color(QPalette::Dark);
    int lightPixels = 0, shadowPixels = 0;
    for (int y = 4; y < kHeight - 4; ++y) {
        for (int x = 6; x < kWidth - 6; ++x) {
            const QColor c = At(image, x, y);
            // A disabled caption is made of light and shadow colours only, so nothing may be
            // darker than the shadow; one grey level is allowed as slack. Ordinary black text
            // would fail here.
            QVERIFY(qGray(c.rgb()) >= qGray(shadow.rgb()) - 1);
            lightPixels += c == light;
            shadowPixels += c == shadow;
        }
    }
    QVERIFY(lightPixels > 0);
    QVERIFY(shadowPixels > 0);
    // Disabling takes away neither the hover frame nor the hover gradient, although the caption
    // changes. Row 10 gives 630 / 26, step 24.
    QCOMPARE(At(image, 2, kHeight / 2), QColor(250, 196, 88));
    QCOMPARE(At(image, 6, 10), CCButton::FillColor(10 * 63 / (kHeight - 4), true, false));
}

void CCButtonTest::mouseRestingStartsHoverAndLeaveEndsIt_data() {
    QTest::addColumn<bool>("enabled");
    QTest::newRow("enabled") << true;
    QTest::newRow("disabled") << false;
}

void CCButtonTest::mouseRestingStartsHoverAndLeaveEndsIt() {
    QFETCH(bool, enabled);
    QWidget window;
    window.resize(200, 100);
    CCButton button(QStringLiteral("Save"), &window);
    button.setGeometry(20, 20, kWidth, kHeight);
    button.setEnabled(enabled);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(!button.MouseOver());
    // Called directly rather than through a mouse event, because a disabled button would not
    // receive the move and this part runs for both rows.
    button.OnMouseMove();
    QVERIFY(button.TrackingMouse());
    // The hover notice comes 1 ms after the mouse stops: well within a tenth
    // of a second, where a longer delay would not.
    QTRY_VERIFY_WITH_TIMEOUT(button.MouseOver(), 100);
    button.OnMouseMove();  // one request per visit
    QVERIFY(button.TrackingMouse());
    QEvent leave(QEvent::Leave);
    // sendEvent() delivers the event before it returns, so the flags can be checked at once.
    // Leaving clears both the hover and the tracking request, which lets the next visit start
    // afresh.
    QApplication::sendEvent(&button, &leave);
    QVERIFY(!button.MouseOver());
    QVERIFY(!button.TrackingMouse());

    // A disabled button gets no mouse moves but still learns of the mouse
    // entering it.
    QTest::mouseMove(&window, QPoint(180, 90));
    QTest::mouseMove(&button, QPoint(10, 10));
    QTRY_VERIFY(button.MouseOver());
    // Ties the flag to the picture: column 2 must show the hover frame's left colour.
    const QImage hovered = button.grab().toImage();
    QCOMPARE(hovered.pixelColor(2, kHeight / 2), QColor(250, 196, 88));
    QTest::mouseMove(&window, QPoint(180, 90));
    QTRY_VERIFY(!button.MouseOver());
    QVERIFY(!button.TrackingMouse());
}

void CCButtonTest::widgetStateReachesTheDrawing() {
    CCButton button(QStringLiteral("Save"));
    QVERIFY(!button.CurrentState().selected);
    button.setDown(true);
    QVERIFY(button.CurrentState().selected);
    button.setDown(false);
    button.setDefault(true);
    QVERIFY(button.CurrentState().isDefault);
    button.setEnabled(false);
    QVERIFY(button.CurrentState().disabled);

    button.resize(kWidth, kHeight);
    button.setEnabled(true);
    button.setDefault(false);
    button.setDown(true);
    (void)button.grab();
    QVERIFY(button.Highlighted());
    QVERIFY(!button.Focused());
}

void CCButtonTest::clicksReachTheOwner() {
    CCButton button(QStringLiteral("Save"));
    button.resize(kWidth, kHeight);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

// Every look side by side, magnified, for a person to check.
void CCButtonTest::looksRight() {
    struct Look {
        bool hover;
        CCButton::ItemState state;
    };
    const Look looks[] = {{false, {}},
                          {true, {}},
                          {false, {true, false, false, false}},
                          {true, {true, true, false, false}},
                          {false, {false, false, false, true}}};
    constexpr int kScale = 4;
    // Five pictures of 360 pixels, placed 365 apart from x = 10, end at 1830 and leave a margin of
    // 10 in the 1840 wide sheet. Another look needs a wider sheet, and the 5 here has to follow.
    QImage sheet(kWidth * kScale * 5 + 40, kHeight * kScale + 20, QImage::Format_RGB32);
    sheet.fill(QColor(240, 240, 240));
    QPainter painter(&sheet);
    int x = 10;
    for (const Look& look : looks) {
        CCButton button(QStringLiteral("Save"));
        // The widget's own enabled flag is kept in step with the state passed to DrawItem(), so
        // the two do not contradict each other.
        button.setEnabled(!look.state.disabled);
        if (look.hover) button.OnMouseHover();
        const QImage one = Render(button, {kWidth, kHeight}, look.state);
        painter.drawImage(QRect(x, 10, kWidth * kScale, kHeight * kScale), one);
        x += kWidth * kScale + 5;
    }
    // Painting has to end before the image is handed on to be saved.
    painter.end();
    QVERIFY(!SaveArtifact(sheet, QStringLiteral("skinned-buttons")).isEmpty());
}

QTEST_MAIN(CCButtonTest)
#include "CCButtonTest.moc"
