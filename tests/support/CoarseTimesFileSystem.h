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
        if (entry && Below(path)) entry->mtimeNs = Cut(entry->mtimeNs);
        return entry;
    }
    bool List(const std::string& folder, std::vector<FileEntry>& out) override {
        const bool listed = m_inner.List(folder, out);
        if (Below(folder))
            for (FileEntry& entry : out) entry.mtimeNs = Cut(entry.mtimeNs);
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
    bool SetLastWriteTime(const std::string& path, int64_t mtimeNs) override {
        return m_inner.SetLastWriteTime(path, Below(path) ? Cut(mtimeNs) : mtimeNs);
    }

  private:
    bool Below(const std::string& path) const {
        return path.size() >= m_root.size() && path.compare(0, m_root.size(), m_root) == 0;
    }
    int64_t Cut(int64_t ns) const { return ns / m_stepNs * m_stepNs; }

    IFileSystem& m_inner;
    std::string m_root;
    int64_t m_stepNs;
};

}  // namespace pv::test
