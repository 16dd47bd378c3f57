/*
 * Sends one asynchronous D-Bus request to the desktop's file manager and falls back to the
 * desktop's URL handler when that fails. Both public calls go through Ask and differ only in the
 * method they name. Without a session bus the fallback runs before Ask returns; otherwise it runs
 * later, from the event loop, once the call has ended in an error.
 */
#include "gui/treectrl/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace pv {
namespace {

// A call still unanswered after 5 seconds ends as an error and so takes the fallback.
constexpr int kFileManagerTimeoutMs = 5000;

}  // namespace

bool FileManager::ShowProperties(const QString& path, QObject* context, Unavailable unavailable) {
    return Ask("ShowItemProperties", path, context, std::move(unavailable));
}

bool FileManager::ShowFolder(const QString& path, QObject* context, Unavailable unavailable) {
    return Ask("ShowFolders", path, context, std::move(unavailable));
}

bool FileManager::OpenWithDesktop(const QString& path, const QString& noFileManager,
                                  const Unavailable& unavailable) {
    // Success means only that the URL was handed to a handler. On failure the caller's reason
    // becomes the first half of the message, so it must read well before ", and no program...".
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return true;
    unavailable(path, noFileManager + QStringLiteral(", and no program is set up to open folders"));
    return false;
}

// True once asked; false without a path, or when nothing answers on the
// session bus and the desktop's handler cannot open the folder either.
bool FileManager::Ask(const char* method, const QString& path, QObject* context,
                      Unavailable unavailable) {
    // Here unavailable is not told; the return value is the only sign.
    if (path.isEmpty()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return OpenWithDesktop(path,
                               QStringLiteral("the desktop has no session bus to reach a file "
                                              "manager through"),
                               unavailable);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QString::fromLatin1(method));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // An absent file manager answers with an error at once, through the bus.
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs), context);
    // The context is both the watcher's parent and the connection's receiver: if it is destroyed
    // first, the lambda never runs, so unavailable may safely capture it.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [path, unavailable = std::move(unavailable)](QDBusPendingCallWatcher* done) {
                         if (done->isError())
                             OpenWithDesktop(
                                 path,
                                 QStringLiteral("no file manager answers on the desktop (%1)")
                                     .arg(done->error().message()),
                                 unavailable);
                         done->deleteLater();
                     });
    // Returned before any answer has come; a later failure is reported through unavailable alone.
    return true;
}

}  // namespace pv
