#include "gui/treectrl/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace pv {
namespace {

constexpr int kFileManagerTimeoutMs = 5000;

}  // namespace

bool FileManager::ShowProperties(const QString& path, QObject* context) {
    return Ask("ShowItemProperties", path, context);
}

bool FileManager::ShowFolder(const QString& path, QObject* context) {
    return Ask("ShowFolders", path, context);
}

bool FileManager::OpenWithDesktop(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// True once asked; false when nothing answers on the session bus and the
// desktop's handler cannot open the folder either.
bool FileManager::Ask(const char* method, const QString& path, QObject* context) {
    if (path.isEmpty()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return OpenWithDesktop(path);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QString::fromLatin1(method));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // An absent file manager answers with an error at once, through the bus.
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [path](QDBusPendingCallWatcher* done) {
                         if (done->isError()) OpenWithDesktop(path);
                         done->deleteLater();
                     });
    return true;
}

}  // namespace pv
