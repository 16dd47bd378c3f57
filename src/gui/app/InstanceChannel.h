#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace pv::app {

// The local socket through which a second copy of the program asks the first
// to show its window. Both ends talk only to a peer of the same user: the
// server checks each caller's credentials, and the caller checks that the
// socket belongs to the user before connecting and that the peer does after.
class InstanceChannel : public QObject {
    Q_OBJECT
  public:
    explicit InstanceChannel(QString socketPath, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // First copy: listens (a leftover socket is removed; the caller holds the
    // lock, so nothing else can be listening there).
    bool Listen();

    // Stops listening and removes the socket file; done before the lock is
    // released, so a copy started right after never loses its own socket.
    void Close();

    // Second copy: sends the request; false when nobody trustworthy answered.
    bool AskToShow(int timeoutMs = 2000) const;

    // True when the peer on a connected socket descriptor runs as this user.
    static bool PeerIsSameUser(qintptr socketDescriptor);

  signals:
    void ShowRequested();

  private:
    void OnNewConnection();

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};

}  // namespace pv::app
