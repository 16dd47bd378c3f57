/*
 * Keeps a folder tree as a map from each folder's path to the names and kinds directly inside it.
 * Add fills the map, and ListFolder and ReadAttributes answer from it. Paths go through Key first,
 * so "/a/" and "/a" are the same folder. CreateWatcher gives the watcher to its caller and keeps a
 * plain pointer, through which a test reaches ReportChange. Adding an entry reports nothing by
 * itself, so a test adds first and reports afterwards.
 */
#pragma once

// Folders that exist only in memory, for the folder tree's tests that need no
// disk: the test adds folders and files, the tree lists them, and the test
// reports a change through the watcher the tree started.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/IFolderBrowser.h"
#include "platform/Paths.h"

namespace pv::test {

class FakeFolderBrowser : public IFolderBrowser {
  public:
    class Watcher : public IFolderWatcher {
      public:
        Watcher(Report report, Ended ended)
            : m_report(std::move(report)), m_ended(std::move(ended)) {}
        bool Start(const std::string& root) override {
            root_ = root;
            m_running = true;
            return true;
        }
        // Which paths are watched makes no difference here: ReportChange runs the callback
        // regardless, even after Stop.
        bool Watch(const std::string&) override { return true; }
        void Unwatch(const std::string&) override {}
        void WatchExactly(const std::vector<std::string>&) override {}
        size_t WatchCount() const override { return 1; }
        void Stop() override { m_running = false; }
        void Wait() override {}
        bool Running() const override { return m_running; }

        // As the watcher's thread does after a wake-up that saw a change.
        bool ReportChange() { return m_report(); }

        std::string root_;

      private:
        Report m_report;
        Ended m_ended;
        bool m_running = false;
    };

    // A folder and every folder above it up to a drive root, which ends in '/'.
    void AddFolder(const std::string& path) { Add(path, FolderEntryKind::Folder); }
    void AddFile(const std::string& path) { Add(path, FolderEntryKind::File); }

    bool ListFolder(const std::string& folder, const FolderVisitor& visit) const override {
        const auto it = m_children.find(Key(folder));
        if (it == m_children.end()) return false;
        for (const auto& [name, kind] : it->second) {
            FolderEntry entry;
            entry.name = name;
            entry.kind = kind;
            entry.attributes = Attributes(name, kind);
            // A visitor that returns false ends the listing early, which still counts as success;
            // only a folder missing from the map gives false.
            if (!visit(entry)) break;
        }
        return true;
    }

    std::optional<uint32_t> ReadAttributes(const std::string& path) const override {
        const std::string key = Key(path);
        // Folders have a key of their own, while a file is known only from its parent's list, so
        // that list is searched second.
        if (m_children.count(key)) return Attributes(paths::LastName(key), FolderEntryKind::Folder);
        const auto parent = m_children.find(Key(Parent(key)));
        if (parent == m_children.end()) return std::nullopt;
        for (const auto& [name, kind] : parent->second)
            if (name == paths::LastName(key)) return Attributes(name, kind);
        return std::nullopt;
    }

    std::unique_ptr<IFolderWatcher> CreateWatcher(bool, Report report, Ended ended) override {
        auto watcher = std::make_unique<Watcher>(std::move(report), std::move(ended));
        // Nothing takes this pointer out again, so it may be used only while the returned watcher
        // lives.
        watchers.push_back(watcher.get());
        return watcher;
    }

    std::vector<Watcher*> watchers;  // owned by the tree

  private:
    static uint32_t Attributes(std::string_view name, FolderEntryKind kind) {
        uint32_t attributes = kind == FolderEntryKind::Folder ? kAttributeDirectory : 0;
        if (!name.empty() && name.front() == '.') attributes |= kAttributeHidden;
        return attributes;
    }
    static std::string Key(const std::string& path) {
        return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    }
    static std::string Parent(const std::string& key) {
        const auto slash = key.rfind('/');
        return slash == 0 ? "/" : key.substr(0, slash);
    }
    void Add(const std::string& path, FolderEntryKind kind) {
        std::string key = Key(path);
        if (kind == FolderEntryKind::Folder) m_children[key];
        // Paths must begin with '/', as the climb ends at "/". AddFile("/a/b.txt") lists b.txt as
        // a file under "/a", then a as a folder under "/". The file gets no key of its own, so
        // ListFolder on it returns false.
        while (key.size() > 1) {
            const std::string parent = Parent(key);
            auto& entries = m_children[parent];
            const std::string name(paths::LastName(key));
            bool known = false;
            for (const auto& entry : entries) known = known || entry.first == name;
            // A name already listed keeps its first kind, and a second file in "/a" does not list
            // a twice under "/".
            if (!known) entries.emplace_back(name, kind);
            key = parent;
            kind = FolderEntryKind::Folder;
        }
    }

    std::map<std::string, std::vector<std::pair<std::string, FolderEntryKind>>> m_children;
};

}  // namespace pv::test
