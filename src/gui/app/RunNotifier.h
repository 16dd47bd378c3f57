#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <map>

#include "core/job/RunNotice.h"

namespace pv::app {

// The end of a run told through the desktop's notifications
// (org.freedesktop.Notifications on the session bus), with an action that
// opens the backup folder and, where the notice offers it, one that ejects
// the disk. Without a notification service nothing is shown and nothing said.
class RunNotifier : public QObject {
    Q_OBJECT
  public:
    explicit RunNotifier(QObject* parent = nullptr);

    // Sent without waiting for an answer; it takes the place of the notice
    // of the run before, still shown.
    void Notify(const RunNotice& notice, const QString& target);

  signals:
    void OpenFolderAsked(const QString& target);
    void EjectAsked(const QString& target);

  private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

  private:
    void Listen(QDBusConnection& bus);

    bool m_listening = false;
    std::map<uint, QString> m_targets;  // of the notices shown, by their id
    uint m_lastId = 0;
};

}  // namespace pv::app
