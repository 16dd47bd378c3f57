/*
 * Measures a font and converts dialog units to pixels with the result. The constructors settle two
 * base units, held to at least 1, and X and Y scale by them through MulDiv; Rect, Size and Place
 * build on those two. A dialog should measure the same font it shows, or its texts and controls no
 * longer match.
 */
#include "gui/controls/DialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>

namespace pv {
namespace {

constexpr int kDialogPointSize = 9;

// a * b / c rounded half away from zero, as dialog layouts round.
int MulDiv(int a, int b, int c) {
    // The product is taken in 64 bits so that it cannot overflow, and c must be positive. 6 / 4
    // gives (6 + 2) / 4 = 2, and -6 / 4 gives -2.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

QFont DialogUnits::DialogFont() {
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        return QFont(QStringLiteral("Tahoma"), kDialogPointSize);
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(kDialogPointSize);
    return font;
}

DialogUnits::DialogUnits() : DialogUnits(DialogFont()) {}

DialogUnits::DialogUnits(const QFont& font) {
    // The average width is taken over the 52 Latin letters and rounded, which
    // is how dialog templates have always measured their font.
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average width, so adding 1 and halving rounds it: 340 pixels
    // give 13, then 14 / 2 = 7.
    m_baseX = std::max(1, (letters / 26 + 1) / 2);
    m_baseY = std::max(1, metrics.height());
}

DialogUnits::DialogUnits(int baseX, int baseY)
    : m_baseX(std::max(1, baseX)), m_baseY(std::max(1, baseY)) {}

int DialogUnits::X(int units) const { return MulDiv(units, m_baseX, 4); }

int DialogUnits::Y(int units) const { return MulDiv(units, m_baseY, 8); }

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
    const int left = X(x);
    const int top = Y(y);
    // With a base width of 7, one unit starting at 1 becomes 2 pixels wide and one starting at 2
    // becomes 1, yet the two share an edge at pixel 4.
    return QRect(left, top, X(x + width) - left, Y(y + height) - top);
}

QSize DialogUnits::Size(int width, int height) const { return QSize(X(width), Y(height)); }

void DialogUnits::Place(QWidget& widget, int x, int y, int width, int height) const {
    widget.setGeometry(Rect(x, y, width, height));
}

}  // namespace pv
