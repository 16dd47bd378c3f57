#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pv {

enum class EntryKind { File, Folder, Symlink, Other };

struct FileEntry {
    std::string name;
    EntryKind kind = EntryKind::Other;
    uint64_t size = 0;    // full 64-bit size
    int64_t mtimeNs = 0;  // last-write time, nanoseconds since the epoch
    // Which file it is: two names of one file have the same pair; 0 and 0
    // when the copy layer cannot tell.
    uint64_t device = 0;
    uint64_t inode = 0;
};

// Asked between files of a long copy; false stops it (the enclosure went away).
using KeepGoing = std::function<bool()>;

// What one copy wrote: files and links landed under their final names, and
// their bytes.
struct CopyStats {
    uint64_t files = 0;
    uint64_t bytes = 0;
};

// The copy layer and the few filesystem calls the engine makes. Files are
// written under a temporary name and renamed into place, so no file is ever
// visible under its final name before it is complete.
class IFileSystem {
  public:
    virtual ~IFileSystem() = default;

    // The entry itself (links are not followed); nothing when it is missing.
    virtual std::optional<FileEntry> Lookup(const std::string& path) = 0;

    // The folder's entries, without "." and "..", without special files
    // (sockets, fifos, device nodes) and without the copy layer's
    // temporaries, which an interrupted copy may have left and which are
    // removed here; false when the folder cannot be listed. A folder path
    // that is itself a symbolic link is not listed.
    virtual bool List(const std::string& folder, std::vector<FileEntry>& out) = 0;

    // Creates one folder; false when it exists or cannot be created.
    virtual bool CreateDirectory(const std::string& path) = 0;
    virtual bool RemoveDirectory(const std::string& path) = 0;

    // Copies a file, link or folder into destFolder under its own name,
    // replacing same-named files and merging into an existing folder; a
    // missing destFolder is created; last-write times and modes are kept.
    // Links are copied as links, special files are passed over. On failure
    // whatever was there before stays and no temporary is left.
    virtual bool CopyInto(const std::string& source, const std::string& destFolder,
                          const KeepGoing& keepGoing) = 0;

    // The same, adding what was written to stats. Copy layers that keep no
    // figures leave them as they are.
    virtual bool CopyInto(const std::string& source, const std::string& destFolder,
                          const KeepGoing& keepGoing, CopyStats& stats) {
        (void)stats;
        return CopyInto(source, destFolder, keepGoing);
    }

    // Flushes the filesystem that holds path to its disk.
    virtual bool Flush(const std::string& path) = 0;

    // Sets the last-write time of a file or folder (of a link itself, never
    // of what it points to); false when it cannot be set. Copy layers that
    // set no times say false.
    virtual bool SetLastWriteTime(const std::string& path, int64_t mtimeNs) {
        (void)path;
        (void)mtimeNs;
        return false;
    }
};

}  // namespace pv
