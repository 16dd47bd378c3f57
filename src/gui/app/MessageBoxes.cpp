#include "gui/app/MessageBoxes.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "core/engine/MessageLog.h"

namespace pv::app {
namespace {

// A message box is as wide as its text needs, which for a short text is less
// than its caption needs: the window manager then cuts the caption. The
// caption is measured in a bold face (as title bars draw it) with room for
// the window icon and three title-bar buttons.
int CaptionWidth(const QString& caption) {
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(caption) + 6 * metrics.height();
}

void WidenForCaption(QMessageBox& box, const QString& caption) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    grid->addItem(
        new QSpacerItem(CaptionWidth(caption), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

QString MessageBoxes::LogFile() { return QString::fromStdString(MessageLogPath()); }

bool MessageBoxes::AppendToLog(const QString& file, const QString& caption, const QString& text) {
    return AppendMessageLog(QFile::encodeName(file).toStdString(), caption.toStdString(),
                            text.toStdString());
}

void MessageBoxes::Show(QWidget* owner, const QString& caption, const QString& text,
                        MessageIcon icon) {
    if (const QString log = LogFile(); !log.isEmpty()) {
        AppendToLog(log, caption, text);
        return;
    }
    QMessageBox box(
        icon == MessageIcon::Information ? QMessageBox::Information : QMessageBox::Warning, caption,
        text, QMessageBox::Ok, owner);
    WidenForCaption(box, caption);
    box.exec();
}

}  // namespace pv::app
