#pragma once

#include <string>

#include "platform/IRunRecordFile.h"

namespace pv::linux_platform {

// The run records as a plain file. Appenders and a rewrite hold an exclusive
// lock on the file, readers a shared one, so that a line written during a
// rewrite goes into the new file rather than into the replaced one, an
// appender tells a line cut short from one being written, and a reader never
// sees half a line.
class LinuxRunRecordFile final : public IRunRecordFile {
  public:
    explicit LinuxRunRecordFile(std::string path) : m_path(std::move(path)) {}

    std::string Path() const override { return m_path; }
    std::optional<std::string> Append(const std::string& line) override;
    std::optional<std::string> ReadAll() override;
    bool ReadLinesBackwards(const LineVisitor& visit) override;
    std::optional<std::string> Rewrite(const Edit& edit) override;

  private:
    enum class Lock { Shared, Exclusive };
    // The file opened and locked, checked to be the one at the path still
    // (a rewrite may have replaced it meanwhile); -1 with errno set.
    int OpenLocked(int flags, Lock lock);
    std::optional<std::string> MakeFolder();
    std::optional<std::string> ReplaceWith(const std::string& content);

    std::string m_path;
};

class LinuxWallClock final : public IWallClock {
  public:
    WallTime Now() override;
};

}  // namespace pv::linux_platform
