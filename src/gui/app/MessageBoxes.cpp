#include "gui/app/MessageBoxes.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QMessageBox>

namespace pv::app {

QString MessageBoxes::LogFile() { return qEnvironmentVariable("PRESSVAULT_MESSAGE_LOG"); }

bool MessageBoxes::AppendToLog(const QString& file, const QString& caption, const QString& text) {
    // One write per line on an O_APPEND descriptor, so lines from the window's
    // thread and the worker threads never interleave.
    QString line = caption + '\t' + text;
    line.replace('\n', QStringLiteral("\\n"));
    const QByteArray bytes = (line + '\n').toUtf8();
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    ::close(fd);
    return ok;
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
