#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/IFileSystem.h"

namespace pv::linux_platform::copy {

// A file descriptor closed when it goes out of scope.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int Release();
    // Closes now and reports whether the close succeeded (a late write error).
    bool Close();

  private:
    int m_fd = -1;
};

// Copies entries between two open folders, never following a link on either
// side. Each file is written under a temporary name in its destination
// folder, given its mode and times, and renamed into place only when
// complete; a failure removes the temporary and leaves what was there.
class FileCopier {
  public:
    FileCopier(const KeepGoing& keepGoing, CopyStats& stats)
        : m_keepGoing(keepGoing), m_stats(stats) {}

    // Copies entry name of srcDir into dstDir under the same name: a file or
    // link replaces a same-named file or link, a folder merges into an
    // existing folder. Special files are passed over.
    bool CopyEntry(int srcDir, const std::string& name, int dstDir);

    // A source folder that is this folder (the destination of the whole
    // copy) is passed over, so that a copy into a folder inside its source
    // does not copy itself again and again.
    void PassOverFolder(const struct stat& folder) {
        m_passOverDev = folder.st_dev;
        m_passOverIno = folder.st_ino;
    }

  private:
    bool CopyRegular(int srcDir, const std::string& name, int dstDir);
    bool CopyLink(int srcDir, const std::string& name, const struct stat& st, int dstDir);
    bool CopyFolder(int srcDir, const std::string& name, const struct stat& st, int dstDir);
    bool CopyContents(int srcFolder, int dstFolder);
    bool CopyData(int in, int out, uint64_t& copied);
    bool CopyDataByReading(int in, int out, uint64_t& copied);
    bool Continue() const { return !m_keepGoing || m_keepGoing(); }

    const KeepGoing& m_keepGoing;
    CopyStats& m_stats;
    dev_t m_passOverDev = 0;
    ino_t m_passOverIno = 0;
};

}  // namespace pv::linux_platform::copy
