#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the folder tree needs of a machine's folders: their listing, the
// attributes it hides and colours by, and word of names that come and go.
namespace pv {

// The attribute bits the tree's hide masks and colouring use.
inline constexpr uint32_t kAttributeHidden = 0x2;
inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kAttributeCompressed = 0x800;
inline constexpr uint32_t kAttributeEncrypted = 0x4000;

enum class FolderEntryKind { Folder, File, Link, Other };

// One entry of a folder listing. Links are reported as links, never followed.
struct FolderEntry {
    std::string_view name;
    FolderEntryKind kind = FolderEntryKind::Other;
    uint32_t attributes = 0;  // kAttributeHidden, kAttributeDirectory
    // A folder on which another filesystem is mounted: its contents belong
    // to that filesystem, not to the folder being listed. A mount of the
    // listed folder's own filesystem does not count.
    bool mountPoint = false;
};

// Returns false to end the listing early.
using FolderVisitor = std::function<bool(const FolderEntry&)>;

// Watches a set of folders, each on its own (no recursion), and reports each
// wake-up that saw a name created, deleted or moved, on a thread of its own.
class IFolderWatcher {
  public:
    virtual ~IFolderWatcher() = default;  // stops and waits

    // Watches root and starts reporting; false, and no thread, when root
    // cannot be watched. Reporting ends by itself when root goes away.
    [[nodiscard]] virtual bool Start(const std::string& root) = 0;
    // False when the folder cannot be watched. Safe from any thread.
    virtual bool Watch(const std::string& folder) = 0;
    virtual void Unwatch(const std::string& folder) = 0;
    // Makes the watched set the root and the given folders.
    virtual void WatchExactly(const std::vector<std::string>& folders) = 0;
    [[nodiscard]] virtual size_t WatchCount() const = 0;  // the root included
    virtual void Stop() = 0;                              // signals the end; returns at once
    virtual void Wait() = 0;                              // until the reporting thread has ended
    [[nodiscard]] virtual bool Running() const = 0;
};

class IFolderBrowser {
  public:
    // Called on the watcher's thread once per wake-up that saw a change;
    // returning false ends the watcher.
    using Report = std::function<bool()>;
    // Called on the watcher's thread as the last thing it does, however it
    // ends, so that the owner can release the watcher at once.
    using Ended = std::function<void()>;

    virtual ~IFolderBrowser() = default;

    // Calls visit for every entry of folder except "." and "..". False when
    // the folder cannot be opened or is itself a link (a trailing '/' still
    // follows one, as for a drive root).
    virtual bool ListFolder(const std::string& folder, const FolderVisitor& visit) const = 0;
    // The attribute bits of path, links followed; nothing when it cannot be
    // read (missing, no permission).
    [[nodiscard]] virtual std::optional<uint32_t> ReadAttributes(const std::string& path) const = 0;
    // A watcher that has not started yet. countFiles: file names count as
    // well as folder names.
    [[nodiscard]] virtual std::unique_ptr<IFolderWatcher> CreateWatcher(bool countFiles,
                                                                        Report report,
                                                                        Ended ended) = 0;
};

}  // namespace pv
