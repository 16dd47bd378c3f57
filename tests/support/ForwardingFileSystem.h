/*
 * Implements the whole copy layer by handing each call, with its arguments and result unchanged,
 * to another layer held by reference. A derived class overrides the calls it wants to alter and
 * reaches the wrapped layer through Inner. State such as the opened target and the last failure
 * stays in the wrapped layer, so calls that depend on each other must reach the same one.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/IFileSystem.h"

namespace pv::test {

// Passes every call on to another copy layer; the doubles that change one
// thing of the real layer derive from it and override only that.
class ForwardingFileSystem : public IFileSystem {
  public:
    // Only the reference is kept, so the wrapped layer must outlive this object.
    explicit ForwardingFileSystem(IFileSystem& inner) : m_inner(inner) {}

    std::optional<FileEntry> Lookup(const std::string& path) override {
        return m_inner.Lookup(path);
    }
    bool List(const std::string& folder, std::vector<FileEntry>& out) override {
        return m_inner.List(folder, out);
    }
    // The wrapped layer does its own work with its own methods: a derived class that overrides
    // only List does not change what MeasureTree finds.
    bool MeasureTree(const std::string& folder, const std::optional<FileEntry>& skip,
                     TreeSize& size) override {
        return m_inner.MeasureTree(folder, skip, size);
    }
    bool CreateDirectory(const std::string& path) override { return m_inner.CreateDirectory(path); }
    bool RemoveDirectory(const std::string& path) override { return m_inner.RemoveDirectory(path); }
    // The two CopyInto forms are forwarded separately, so a derived class that changes copying
    // must override both, or send one through the other as FoldingDiskFileSystem does.
    bool CopyInto(const std::string& source, const std::string& destFolder,
                  const KeepGoing& keepGoing) override {
        return m_inner.CopyInto(source, destFolder, keepGoing);
    }
    bool CopyInto(const std::string& source, const std::string& destFolder,
                  const KeepGoing& keepGoing, CopyStats& stats) override {
        return m_inner.CopyInto(source, destFolder, keepGoing, stats);
    }
    bool CopyOver(const std::string& source, const std::string& destFolder,
                  const std::optional<FileEntry>& replaced, const KeepGoing& keepGoing,
                  CopyStats& stats) override {
        return m_inner.CopyOver(source, destFolder, replaced, keepGoing, stats);
    }
    std::optional<std::string> LinkTarget(const std::string& path) override {
        return m_inner.LinkTarget(path);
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
    // Knows only failures of the wrapped layer; a derived class that makes a call fail itself must
    // override this too if the failure is to be reported.
    std::optional<CopyFailure> LastFailure() const override { return m_inner.LastFailure(); }
    std::optional<std::string> FolderBehindLink(const std::string& path) override {
        return m_inner.FolderBehindLink(path);
    }
    bool Flush(const std::string& path) override { return m_inner.Flush(path); }
    std::optional<uint64_t> FreeSpace(const std::string& path) override {
        return m_inner.FreeSpace(path);
    }
    bool SetLastWriteTime(const std::string& path, FileTime mtime) override {
        return m_inner.SetLastWriteTime(path, mtime);
    }
    DiskTraits ProbeDisk(const std::string& folder) override { return m_inner.ProbeDisk(folder); }
    void KeepTimesWithin(const TimeRange& range) override { m_inner.KeepTimesWithin(range); }
    void SetRestoredModes(RestoredModes modes) override { m_inner.SetRestoredModes(modes); }
    // IFileSystem has bodies for many of these methods, as NoFileSystem gets by with overriding
    // six. A method added there and not forwarded here would still compile, but run the base body
    // instead of the wrapped layer's.
    std::string CaseKey(std::string_view name) const override { return m_inner.CaseKey(name); }
    bool Rename(const std::string& from, const std::string& to) override {
        return m_inner.Rename(from, to);
    }

  protected:
    // Calling through this skips the derived class's own overrides, so an override can use the
    // plain operation without calling itself.
    IFileSystem& Inner() const { return m_inner; }

  private:
    IFileSystem& m_inner;
};

}  // namespace pv::test
