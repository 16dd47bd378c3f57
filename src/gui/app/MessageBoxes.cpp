#include "gui/app/MessageBoxes.h"

#include "core/engine/MessageLog.h"

#include <QFile>
#include <QMessageBox>

namespace pv::app {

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
    box.exec();
}

}  // namespace pv::app
