/*
 * Holds an flock on a file in a folder private to the user. The constructor picks the folder once,
 * and both paths and Acquire depend on it; an empty folder gives empty paths and Unavailable. The
 * lock itself marks ownership, not the file's presence, so a file left behind does not block the
 * next start.
 */
#include "gui/app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace pv::app {

InstanceLock::InstanceLock(const QString& name) : m_name(name), m_folder(RuntimeFolder()) {}

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::IsPrivateFolder(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    // Mode 0700 passes, while 0750 leaves 050 under the mask and fails.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QString InstanceLock::RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime)) return runtime;
    // Without a usable runtime folder, a folder of our own in /tmp, created
    // with mode 0700; one that exists must already be private to this user.
    const QString own = QStringLiteral("/tmp/pressvault-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    // The result of mkdir is not needed: it also fails when the folder already exists, and this
    // check decides in either case.
    return IsPrivateFolder(own) ? own : QString();
}

QString InstanceLock::LockPath() const {
    return m_folder.isEmpty() ? QString() : m_folder + '/' + m_name + QStringLiteral(".lock");
}

QString InstanceLock::SocketPath() const {
    return m_folder.isEmpty() ? QString() : m_folder + '/' + m_name + QStringLiteral(".socket");
}

InstanceLock::State InstanceLock::Acquire() {
    if (m_fd >= 0) return State::Owned;
    if (m_folder.isEmpty()) return State::Unavailable;
    const int fd = ::open(QFile::encodeName(LockPath()).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return State::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close, which may overwrite it.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? State::HeldByOther : State::Unavailable;
    }
    m_fd = fd;
    return State::Owned;
}

void InstanceLock::Release() {
    if (m_fd < 0) return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace pv::app
