// Draws the program's pictures: the main window's background, the program's
// icon and the new-folder icon. Each picture is a short list of flat shapes
// with solid or linear-gradient fills; the same list is painted into PNG
// files of every size the program and the desktop use and written out as an
// SVG file. Run it with the res/ folder as argument after changing a shape.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextStream>
#include <cstdio>
#include <vector>

namespace {

// A solid colour when `to` equals `from`, else a linear gradient along the
// line from `start` to `end` in picture coordinates.
struct Fill {
    QColor from;
    QColor to;
    QPointF start;
    QPointF end;

    bool IsGradient() const { return from != to; }
};

Fill Solid(QColor c) { return {c, c, {}, {}}; }
Fill Vertical(QColor top, QColor bottom, qreal y0, qreal y1) {
    return {top, bottom, {0, y0}, {0, y1}};
}
Fill Horizontal(QColor left, QColor right, qreal x0, qreal x1) {
    return {left, right, {x0, 0}, {x1, 0}};
}

struct Shape {
    enum Kind { Rect, Ellipse, Polygon } kind;
    QRectF rect;       // Rect and Ellipse
    qreal radius = 0;  // corner radius of a Rect
    QPolygonF points;  // Polygon
    Fill fill;
    QColor stroke = Qt::transparent;
    qreal strokeWidth = 0;
};

Shape Box(QRectF r, qreal radius, Fill fill, QColor stroke = Qt::transparent, qreal width = 0) {
    return {Shape::Rect, r, radius, {}, fill, stroke, width};
}
Shape Round(QPointF centre, qreal r, Fill fill, QColor stroke = Qt::transparent, qreal width = 0) {
    return {
        Shape::Ellipse, QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 0, {}, fill, stroke,
        width};
}
Shape Outline(QPolygonF points, Fill fill) { return {Shape::Polygon, {}, 0, points, fill}; }

struct Picture {
    QString name;
    QSizeF canvas;
    std::vector<Shape> shapes;
};

// Rectangle from left, top, right and bottom pixel edges.
QRectF Edges(qreal left, qreal top, qreal right, qreal bottom) {
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The main window's background. The window's controls fall, at the usual
// dialog font, on these pixels: headings at y 11-26 with Save and Clear at
// x 81-217 and the style buttons at x 352-501; tree headings at y 53-67; path
// captions and new-folder buttons at y 68-103; trees at x 28-264 and 299-535,
// y 107-341; the progress label and bar at x 37-523, y 375-415, and the line
// of the last backup under the bar at x 37-523, y 416-432. White is the
// see-through colour where the picture is painted, so no shape is pure white.
Picture Background() {
    const QColor card(248, 250, 252);
    const QColor cardEdge(200, 211, 224);
    const QColor band(223, 232, 243);
    Picture p{QStringLiteral("background"), QSizeF(571, 461), {}};
    p.shapes.push_back(Box(QRectF(0, 0, 571, 461), 0,
                           Vertical(QColor(238, 242, 247), QColor(224, 231, 240), 0, 461)));
    p.shapes.push_back(Box(QRectF(0, 0, 571, 3), 0,
                           Horizontal(QColor(74, 144, 226), QColor(127, 176, 234), 0, 571)));
    // The two groups of the top row.
    p.shapes.push_back(Box(Edges(48, 6, 232, 51), 8, Solid(card), cardEdge, 1));
    p.shapes.push_back(Box(Edges(322, 6, 516, 51), 8, Solid(card), cardEdge, 1));
    // Source and destination cards with a tinted band behind their headings.
    for (const qreal left : {18.0, 289.0}) {
        p.shapes.push_back(Box(Edges(left, 51, left + 256, 351), 10, Solid(card), cardEdge, 1));
        p.shapes.push_back(Box(Edges(left + 1, 52, left + 255, 68), 9, Solid(band)));
        p.shapes.push_back(Box(Edges(left + 1, 60, left + 255, 68), 0, Solid(band)));
    }
    // The progress card, with room for the last backup's line under the bar.
    p.shapes.push_back(Box(Edges(18, 363, 545, 440), 10, Solid(card), cardEdge, 1));
    return p;
}

// The program's icon: a white arrow going down into a backup disk with its
// orange button, on a blue tile.
Picture ApplicationIcon() {
    Picture p{QStringLiteral("pressvault"), QSizeF(256, 256), {}};
    p.shapes.push_back(Box(QRectF(8, 8, 240, 240), 52,
                           Vertical(QColor(74, 144, 226), QColor(31, 95, 174), 8, 248)));
    p.shapes.push_back(Box(QRectF(40, 140, 176, 84), 20, Solid(QColor(16, 56, 110, 110))));
    p.shapes.push_back(Box(QRectF(40, 132, 176, 84), 20,
                           Vertical(QColor(250, 251, 253), QColor(214, 222, 232), 132, 216)));
    p.shapes.push_back(Box(QRectF(64, 168, 72, 12), 6, Solid(QColor(148, 163, 182))));
    p.shapes.push_back(Round(QPointF(176, 174), 20,
                             Vertical(QColor(252, 210, 121), QColor(229, 151, 0), 154, 194),
                             QColor(179, 111, 0), 4));
    p.shapes.push_back(Outline(
        QPolygonF({{108, 30}, {148, 30}, {148, 78}, {180, 78}, {128, 124}, {76, 78}, {108, 78}}),
        Solid(QColor(250, 251, 253))));
    return p;
}

// The new-folder buttons' icon: a folder with a green plus.
Picture NewFolderIcon() {
    Picture p{QStringLiteral("new-folder"), QSizeF(32, 32), {}};
    p.shapes.push_back(Box(QRectF(2, 5, 12, 6), 2, Solid(QColor(201, 141, 22))));
    p.shapes.push_back(Box(QRectF(2, 8, 27, 19), 2, Solid(QColor(214, 158, 40))));
    p.shapes.push_back(Box(QRectF(2, 12, 27, 15), 2,
                           Vertical(QColor(255, 214, 112), QColor(240, 176, 48), 12, 27)));
    p.shapes.push_back(Round(QPointF(24, 23), 7.5,
                             Vertical(QColor(76, 175, 80), QColor(46, 125, 50), 15.5, 30.5),
                             QColor(250, 251, 253), 1.5));
    p.shapes.push_back(Box(QRectF(22.75, 18.5, 2.5, 9), 0, Solid(QColor(250, 251, 253))));
    p.shapes.push_back(Box(QRectF(19.5, 21.75, 9, 2.5), 0, Solid(QColor(250, 251, 253))));
    return p;
}

QBrush BrushOf(const Fill& fill) {
    if (!fill.IsGradient()) return QBrush(fill.from);
    QLinearGradient gradient(fill.start, fill.end);
    gradient.setColorAt(0, fill.from);
    gradient.setColorAt(1, fill.to);
    return QBrush(gradient);
}

void Paint(QPainter& painter, const Shape& shape) {
    painter.setBrush(BrushOf(shape.fill));
    if (shape.strokeWidth > 0) {
        painter.setPen(QPen(shape.stroke, shape.strokeWidth));
    } else {
        painter.setPen(Qt::NoPen);
    }
    switch (shape.kind) {
        case Shape::Rect:
            painter.drawRoundedRect(shape.rect, shape.radius, shape.radius);
            break;
        case Shape::Ellipse:
            painter.drawEllipse(shape.rect);
            break;
        case Shape::Polygon:
            painter.drawPolygon(shape.points);
            break;
    }
}

QImage Render(const Picture& picture, QSize size, bool opaque) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size.width() / picture.canvas.width(), size.height() / picture.canvas.height());
    for (const Shape& shape : picture.shapes) Paint(painter, shape);
    painter.end();
    return opaque ? image.convertToFormat(QImage::Format_RGB888)
                  : image.convertToFormat(QImage::Format_ARGB32);
}

QString SvgColour(const QColor& c) { return c.name(QColor::HexRgb); }

QString SvgPaint(const QColor& c, const QString& attribute) {
    QString text = QStringLiteral(" %1=\"%2\"").arg(attribute, SvgColour(c));
    if (c.alpha() != 255) {
        text += QStringLiteral(" %1-opacity=\"%2\"").arg(attribute).arg(c.alphaF(), 0, 'g', 3);
    }
    return text;
}

QString SvgOf(const Picture& picture) {
    QString defs;
    QString body;
    int gradients = 0;
    for (const Shape& shape : picture.shapes) {
        QString fill;
        if (shape.fill.IsGradient()) {
            const QString id = QStringLiteral("g%1").arg(gradients++);
            defs += QStringLiteral(
                        "    <linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" x1=\"%2\" "
                        "y1=\"%3\" x2=\"%4\" y2=\"%5\">\n"
                        "      <stop offset=\"0\" stop-color=\"%6\"/>\n"
                        "      <stop offset=\"1\" stop-color=\"%7\"/>\n"
                        "    </linearGradient>\n")
                        .arg(id)
                        .arg(shape.fill.start.x())
                        .arg(shape.fill.start.y())
                        .arg(shape.fill.end.x())
                        .arg(shape.fill.end.y())
                        .arg(SvgColour(shape.fill.from), SvgColour(shape.fill.to));
            fill = QStringLiteral(" fill=\"url(#%1)\"").arg(id);
        } else {
            fill = SvgPaint(shape.fill.from, QStringLiteral("fill"));
        }
        if (shape.strokeWidth > 0) {
            fill += SvgPaint(shape.stroke, QStringLiteral("stroke")) +
                    QStringLiteral(" stroke-width=\"%1\"").arg(shape.strokeWidth);
        }
        const QRectF& r = shape.rect;
        switch (shape.kind) {
            case Shape::Rect:
                body += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"")
                            .arg(r.x())
                            .arg(r.y())
                            .arg(r.width())
                            .arg(r.height());
                if (shape.radius > 0) body += QStringLiteral(" rx=\"%1\"").arg(shape.radius);
                break;
            case Shape::Ellipse:
                body += QStringLiteral("  <ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\"")
                            .arg(r.center().x())
                            .arg(r.center().y())
                            .arg(r.width() / 2)
                            .arg(r.height() / 2);
                break;
            case Shape::Polygon: {
                QStringList points;
                for (const QPointF& pt : shape.points) {
                    points << QStringLiteral("%1,%2").arg(pt.x()).arg(pt.y());
                }
                body +=
                    QStringLiteral("  <polygon points=\"%1\"").arg(points.join(QLatin1Char(' ')));
                break;
            }
        }
        body += fill + QStringLiteral("/>\n");
    }
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
               "viewBox=\"0 0 %1 %2\">\n  <defs>\n%3  </defs>\n%4</svg>\n")
        .arg(picture.canvas.width())
        .arg(picture.canvas.height())
        .arg(defs, body);
}

bool WriteSvg(const Picture& picture, const QString& file) {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QTextStream(&out) << SvgOf(picture);
    return true;
}

bool WriteSizes(const Picture& picture, const QDir& folder, std::initializer_list<int> sizes) {
    for (const int size : sizes) {
        const QString file =
            folder.filePath(QStringLiteral("%1-%2.png").arg(picture.name).arg(size));
        if (!Render(picture, QSize(size, size), false).save(file)) return false;
    }
    return WriteSvg(picture, folder.filePath(picture.name + QStringLiteral(".svg")));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RES_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir res(QString::fromLocal8Bit(argv[1]));
    const QDir icons(res.filePath(QStringLiteral("icons")));
    if (!res.mkpath(QStringLiteral("icons"))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(icons.path()));
        return 1;
    }
    const Picture background = Background();
    bool ok = Render(background, background.canvas.toSize(), true)
                  .save(res.filePath(QStringLiteral("background.png")));
    ok = ok && WriteSvg(background, res.filePath(QStringLiteral("background.svg")));
    ok = ok && WriteSizes(ApplicationIcon(), icons, {16, 22, 24, 32, 48, 64, 128, 256});
    ok = ok && WriteSizes(NewFolderIcon(), icons, {16, 24, 32, 48});
    if (!ok) {
        std::fprintf(stderr, "cannot write the pictures into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
