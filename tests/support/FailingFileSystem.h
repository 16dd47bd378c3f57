#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "support/ForwardingFileSystem.h"

namespace pv::test {

// The real copy layer, except that copies fail once a given number of them
// have succeeded; onCopy runs before each copy.
class FailingFileSystem : public ForwardingFileSystem {
  public:
    FailingFileSystem(IFileSystem& inner, int copiesBeforeFailure)
        : ForwardingFileSystem(inner), m_left(copiesBeforeFailure) {}

    std::function<void(const std::string& source)> onCopy;
    int Attempts() const { return m_attempts.load(); }
    // Folders created, in order (written on the run thread, read after it).
    std::vector<std::string> created;
    std::vector<std::string> removed;
    // Folders given their source folder's attributes, in order.
    std::vector<std::string> attributesKept;

    bool CreateDirectory(const std::string& path) override {
        const bool made = Inner().CreateDirectory(path);
        if (made) created.push_back(path);
        return made;
    }
    bool RemoveDirectory(const std::string& path) override {
        const bool gone = Inner().RemoveDirectory(path);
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
        return Inner().CopyInto(source, destFolder, keepGoing, stats);
    }
    bool CopyOver(const std::string& source, const std::string& destFolder,
                  const std::optional<FileEntry>& replaced, const KeepGoing& keepGoing,
                  CopyStats& stats) override {
        m_injected.reset();
        ++m_attempts;
        if (onCopy) onCopy(source);
        if (m_left-- <= 0) return Failed(source);
        return Inner().CopyOver(source, destFolder, replaced, keepGoing, stats);
    }
    bool KeepFolderAttributes(const std::string& source, const std::string& dest) override {
        attributesKept.push_back(dest);
        return Inner().KeepFolderAttributes(source, dest);
    }
    std::optional<CopyFailure> LastFailure() const override {
        return m_injected ? m_injected : Inner().LastFailure();
    }

  private:
    // A failed copy reports a failing disk, as the real layer would.
    bool Failed(const std::string& source) {
        m_injected = CopyFailure{source, "Input/output error"};
        return false;
    }

    std::optional<CopyFailure> m_injected;
    std::atomic<int> m_left;
    std::atomic<int> m_attempts{0};
};

}  // namespace pv::test
