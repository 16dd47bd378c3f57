#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/IFileSystem.h"

namespace pv::test {

// The real copy layer, except that copies fail once a given number of them
// have succeeded; onCopy runs before each copy.
class FailingFileSystem : public IFileSystem {
  public:
    FailingFileSystem(IFileSystem& inner, int copiesBeforeFailure)
        : m_inner(inner), m_left(copiesBeforeFailure) {}

    std::function<void(const std::string& source)> onCopy;
    int Attempts() const { return m_attempts.load(); }
    // Folders created, in order (written on the run thread, read after it).
    std::vector<std::string> created;
    std::vector<std::string> removed;

    std::optional<FileEntry> Lookup(const std::string& path) override {
        return m_inner.Lookup(path);
    }
    bool List(const std::string& folder, std::vector<FileEntry>& out) override {
        return m_inner.List(folder, out);
    }
    bool CreateDirectory(const std::string& path) override {
        const bool made = m_inner.CreateDirectory(path);
        if (made) created.push_back(path);
        return made;
    }
    bool RemoveDirectory(const std::string& path) override {
        const bool gone = m_inner.RemoveDirectory(path);
        if (gone) removed.push_back(path);
        return gone;
    }
    bool CopyInto(const std::string& source, const std::string& destFolder,
                  const KeepGoing& keepGoing) override {
        CopyStats ignored;
        return CopyInto(source, destFolder, keepGoing, ignored);
    }
    bool CopyInto(const std::string& source, const std::string& destFolder,
                  const KeepGoing& keepGoing, CopyStats& stats) override {
        m_injected.reset();
        ++m_attempts;
        if (onCopy) onCopy(source);
        if (m_left-- <= 0) return Failed(source);
        return m_inner.CopyInto(source, destFolder, keepGoing, stats);
    }
    bool CopyOver(const std::string& source, const std::string& destFolder,
                  const std::optional<FileEntry>& replaced, const KeepGoing& keepGoing,
                  CopyStats& stats) override {
        m_injected.reset();
        ++m_attempts;
        if (onCopy) onCopy(source);
        if (m_left-- <= 0) return Failed(source);
        return m_inner.CopyOver(source, destFolder, replaced, keepGoing, stats);
    }
    bool KeepFolderAttributes(const std::string& source, const std::string& dest) override {
        return m_inner.KeepFolderAttributes(source, dest);
    }
    TargetStatus OpenTarget(const std::string& target, const std::string& driveRoot) override {
        return m_inner.OpenTarget(target, driveRoot);
    }
    void OpenSource(const std::string& folder) override { m_inner.OpenSource(folder); }
    void CloseFolders() override { m_inner.CloseFolders(); }
    bool TargetStillThere() override { return m_inner.TargetStillThere(); }
    std::optional<CopyFailure> LastFailure() const override {
        return m_injected ? m_injected : m_inner.LastFailure();
    }
    bool Flush(const std::string& path) override { return m_inner.Flush(path); }
    bool SetLastWriteTime(const std::string& path, FileTime mtime) override {
        return m_inner.SetLastWriteTime(path, mtime);
    }

  private:
    // A failed copy reports a failing disk, as the real layer would.
    bool Failed(const std::string& source) {
        m_injected = CopyFailure{source, "Input/output error"};
        return false;
    }

    IFileSystem& m_inner;
    std::optional<CopyFailure> m_injected;
    std::atomic<int> m_left;
    std::atomic<int> m_attempts{0};
};

}  // namespace pv::test
