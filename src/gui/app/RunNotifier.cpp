#include "gui/app/RunNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace pv::app {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// A click on the notice itself, where the service offers that.
const QString kDefaultAction = QStringLiteral("default");
constexpr int kServerDefaultTimeout = -1;
constexpr int kNotifyTimeoutMs = 5000;

}  // namespace

RunNotifier::RunNotifier(QObject* parent) : QObject(parent) {}

// Listens from the first notice on: the bus is not reached before there is
// something to say.
void RunNotifier::Listen(QDBusConnection& bus) {
    if (m_listening) return;
    m_listening = true;
    // From whoever serves the notifications now; the ids say whether a signal
    // is about a notice of ours. QtDBus names the slots by their signatures.
    bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(OnActionInvoked(uint, QString)));
    bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(OnClosed(uint, uint)));
}

void RunNotifier::Notify(const RunNotice& notice, const QString& target) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    Listen(bus);
    QStringList actions;
    for (const auto& [key, label] : notice.actions)
        actions << QString::fromStdString(key) << QString::fromStdString(label);
    QVariantMap hints;
    hints[QStringLiteral("desktop-entry")] = QStringLiteral("pressvault");
    hints[QStringLiteral("category")] =
        notice.offerEject ? QStringLiteral("transfer.complete") : QStringLiteral("transfer.error");
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << QStringLiteral("Pressvault") << m_lastId << QStringLiteral("pressvault")
         << QString::fromStdString(notice.summary)
         << QString::fromStdString(NoticeMarkup(notice.body)) << actions << hints
         << kServerDefaultTimeout;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kNotifyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, target](QDBusPendingCallWatcher* done) {
                const QDBusPendingReply<uint> reply = *done;
                // Without a service (or with one that fails) nothing is said.
                if (!reply.isError()) {
                    m_lastId = reply.value();
                    m_targets[m_lastId] = target;
                }
                done->deleteLater();
            });
}

void RunNotifier::OnActionInvoked(uint id, const QString& action) {
    const auto found = m_targets.find(id);
    if (found == m_targets.end()) return;
    if (action == QLatin1String(kOpenFolderAction) || action == kDefaultAction)
        emit OpenFolderAsked(found->second);
    if (action == QLatin1String(kEjectDiskAction)) emit EjectAsked(found->second);
}

void RunNotifier::OnClosed(uint id, uint) {
    m_targets.erase(id);
    if (id == m_lastId) m_lastId = 0;
}

}  // namespace pv::app
