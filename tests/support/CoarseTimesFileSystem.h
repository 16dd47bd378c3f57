#pragma once

#include <string>
#include <vector>

#include "platform/IFileSystem.h"

namespace pv::test {

// The real copy layer, except that every last-write time below root reads
// back cut to a step, as a disk that keeps coarser times (FAT: 2 s, exFAT:
// 10 ms) gives it back; times set there are cut the same way.
class CoarseTimesFileSystem : public IFileSystem {
  public:
    CoarseTimesFileSystem(IFileSystem& inner, std::string root, int64_t stepNs)
        : m_inner(inner), m_root(std::move(root)), m_stepNs(stepNs) {}

    std::optional<FileEntry> Lookup(const std::string& path) override {
        auto entry = m_inner.Lookup(path);
        if (entry && Below(path)) entry->mtime = Cut(entry->mtime);
        return entry;
    }
    bool List(const std::string& folder, std::vector<FileEntry>& out) override {
        const bool listed = m_inner.List(folder, out);
        if (Below(folder))
            for (FileEntry& entry : out) entry.mtime = Cut(entry.mtime);
        return listed;
    }
    std::optional<std::string> LinkTarget(const std::string& path) override {
        return m_inner.LinkTarget(path);
    }
    bool CreateDirectory(const std::string& path) override { return m_inner.CreateDirectory(path); }
    bool RemoveDirectory(const std::string& path) override { return m_inner.RemoveDirectory(path); }
    bool CopyInto(const std::string& source, const std::string& destFolder,
                  const KeepGoing& keepGoing) override {
        return m_inner.CopyInto(source, destFolder, keepGoing);
    }
    bool CopyInto(const std::string& source, const std::string& destFolder,
                  const KeepGoing& keepGoing, CopyStats& stats) override {
        return m_inner.CopyInto(source, destFolder, keepGoing, stats);
    }
    bool Flush(const std::string& path) override { return m_inner.Flush(path); }
    bool SetLastWriteTime(const std::string& path, FileTime mtime) override {
        return m_inner.SetLastWriteTime(path, Below(path) ? Cut(mtime) : mtime);
    }

  private:
    bool Below(const std::string& path) const {
        return path.size() >= m_root.size() && path.compare(0, m_root.size(), m_root) == 0;
    }
    // Cut towards the past, as disks keep times before 1970 too.
    FileTime Cut(FileTime time) const {
        if (m_stepNs < FileTime::kNsPerSecond)
            return {time.seconds, static_cast<int32_t>(time.nanoseconds / m_stepNs * m_stepNs)};
        const int64_t stepSeconds = m_stepNs / FileTime::kNsPerSecond;
        int64_t seconds = time.seconds - time.seconds % stepSeconds;
        if (time.seconds % stepSeconds < 0) seconds -= stepSeconds;
        return {seconds, 0};
    }

    IFileSystem& m_inner;
    std::string m_root;
    int64_t m_stepNs;
};

}  // namespace pv::test
