/*
 * Carries a one-line request from a second copy of the program to the first over a local socket.
 * Listen sets up the server, and OnNewConnection checks each caller and emits ShowRequested when
 * the expected line arrives. AskToShow is the other end: it checks the socket file, connects,
 * checks the peer and sends the line.
 */
#include "gui/app/InstanceChannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

namespace pv::app {
namespace {

constexpr char kShowRequest[] = "show\n";

// lstat does not follow links, so a symbolic link at this path is refused even when it leads to a
// socket of the same user.
bool SocketFileIsOurs(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

}  // namespace

InstanceChannel::InstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath)) {}

InstanceChannel::~InstanceChannel() { Close(); }

void InstanceChannel::Close() {
    if (m_server) m_server->close();
}

// The kernel supplies these credentials for the connected peer; they are not data the peer sends.
// A failed query counts as a different user.
bool InstanceChannel::PeerIsSameUser(qintptr socketDescriptor) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

bool InstanceChannel::Listen() {
    if (m_socketPath.isEmpty()) return false;
    // A socket file left by a crashed copy would otherwise make listen fail because the address is
    // in use.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::OnNewConnection);
    return m_server->listen(m_socketPath);
}

void InstanceChannel::OnNewConnection() {
    // Several connections may be waiting by the time this slot runs, so it takes them until none
    // is left.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // Only the one request is understood; anything else is dropped.
            if (!socket->canReadLine()) {
                // An incomplete line may still be arriving, so it is left in the buffer until more
                // than 64 bytes have come without a newline.
                if (socket->bytesAvailable() > 64) socket->abort();
                return;
            }
            if (socket->readLine(64) == kShowRequest) emit ShowRequested();
            socket->disconnectFromServer();
        });
    }
}

bool InstanceChannel::AskToShow(int timeoutMs) const {
    if (m_socketPath.isEmpty() || !SocketFileIsOurs(m_socketPath)) return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs)) return false;
    if (!PeerIsSameUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    socket.write(kShowRequest);
    // True means the bytes were handed to the socket, not that the window was shown. The timeout
    // applies to each wait separately, so with 2000 ms the three waits can add up to about six
    // seconds.
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return sent;
}

}  // namespace pv::app
