#pragma once

#include <set>
#include <string>

#include "support/ForwardingFileSystem.h"

namespace pv::test {

// The real copy layer below root made to behave as exFAT through exfat-fuse
// did: it holds no links and keeps no modes, shows last-write times in whole
// seconds, and shows a time as it was set until it is mounted again; from
// then on what the disk stored reads back: a time before 1980 as
// 1980-01-01, one after 2107 with its year 128 years earlier (2150 as 2022).
// A time set after that shows as set again (the probe folder's).
class ExfatFuseFileSystem : public ForwardingFileSystem {
  public:
    ExfatFuseFileSystem(IFileSystem& inner, std::string root)
        : ForwardingFileSystem(inner), m_root(std::move(root)) {}

    // Unplugged and plugged in again.
    void Remount() { m_remounted = true; }

    std::optional<FileEntry> Lookup(const std::string& path) override {
        auto entry = Inner().Lookup(path);
        if (entry && Below(path)) entry->mtime = Shown(path, entry->mtime);
        return entry;
    }
    bool List(const std::string& folder, std::vector<FileEntry>& out) override {
        const bool listed = Inner().List(folder, out);
        if (Below(folder))
            for (FileEntry& entry : out)
                entry.mtime = Shown(folder + "/" + entry.name, entry.mtime);
        return listed;
    }
    bool SetLastWriteTime(const std::string& path, FileTime mtime) override {
        if (m_remounted) m_setSinceRemount.insert(path);
        return Inner().SetLastWriteTime(path, mtime);
    }
    DiskTraits ProbeDisk(const std::string& folder) override {
        DiskTraits traits = Inner().ProbeDisk(folder);
        if (!Below(folder)) return traits;
        traits.typeName = "exFAT";
        traits.holdsLinks = false;
        traits.keepsModes = false;
        return traits;
    }

  private:
    static constexpr int64_t kFirst1980 = 315'532'800;
    static constexpr int64_t kFirst2108 = 4'354'819'200;
    static constexpr int64_t k128Years = 4'039'286'400;  // 1980 to 2108

    bool Below(const std::string& path) const { return path.starts_with(m_root); }
    FileTime Shown(const std::string& path, FileTime time) const {
        time.nanoseconds = 0;
        if (!m_remounted || m_setSinceRemount.count(path)) return time;
        if (time.seconds < kFirst1980) return FileTime{kFirst1980, 0};
        while (time.seconds >= kFirst2108) time.seconds -= k128Years;
        return time;
    }

    std::string m_root;
    bool m_remounted = false;
    std::set<std::string> m_setSinceRemount;
};

}  // namespace pv::test
