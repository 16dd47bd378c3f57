#pragma once

#include <QString>

namespace pv::app {

// The per-user lock "Pressvault" that lets one copy of the program run at a
// time. It lives in the user's runtime folder ($XDG_RUNTIME_DIR), and only in
// a folder that the user owns and nobody else can write into; the lock is
// released when the object goes or the process ends.
class InstanceLock {
  public:
    enum class State {
        Owned,        // this copy is the first
        HeldByOther,  // another copy of the same user runs
        Unavailable,  // no safe folder or the lock could not be made
    };

    explicit InstanceLock(const QString& name = QStringLiteral("Pressvault"));
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State Acquire();
    void Release();

    // The safe runtime folder, or empty when there is none.
    static QString RuntimeFolder();
    // The folder exists, is a real folder (not a link), belongs to this user
    // and grants nothing to group or others.
    static bool IsPrivateFolder(const QString& path);

    QString LockPath() const;
    QString SocketPath() const;

  private:
    QString m_name;
    QString m_folder;
    int m_fd = -1;
};

}  // namespace pv::app
