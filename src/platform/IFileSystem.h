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
    uint64_t size = 0;        // full 64-bit size
    int64_t mtimeNs = 0;      // last-write time, nanoseconds since the epoch
};

// Asked between files of a long copy; false stops it (the enclosure went away).
using KeepGoing = std::function<bool()>;

// The copy layer and the few filesystem calls the engine makes. Files are
// written under a temporary name and renamed into place, so no file is ever
// visible under its final name before it is complete.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // The entry itself (links are not followed); nothing when it is missing.
    virtual std::optional<FileEntry> Lookup(const std::string& path) = 0;

    // The folder's entries, without "." and ".." and without the copy layer's
    // temporaries; false when the folder cannot be listed.
    virtual bool List(const std::string& folder, std::vector<FileEntry>& out) = 0;

    // Creates one folder; false when it exists or cannot be created.
    virtual bool CreateDirectory(const std::string& path) = 0;
    virtual bool RemoveDirectory(const std::string& path) = 0;

    // Copies a file, link or folder into destFolder under its own name,
    // replacing same-named files and merging into an existing folder; a
    // missing destFolder is created; last-write times are kept.
    virtual bool CopyInto(const std::string& source, const std::string& destFolder,
                          const KeepGoing& keepGoing) = 0;

    // Flushes the filesystem that holds path to its disk.
    virtual bool Flush(const std::string& path) = 0;
};

}  // namespace pv
